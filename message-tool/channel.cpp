/*
 * Ties one numbered connection to the trace model. Raw bytes, hex dumps, decoded messages, bus
 * monitor lines and connection notices all become rows labelled with the channel's name, gated by
 * MainWindow's global toggles. Received bytes pass through the collector, which yields whole
 * messages. A message that repeats the remembered one, while its row is still near the end, raises
 * that row's count instead of adding a row. Sending keeps its own remembered message. Raw, hex and
 * trace rows clear the memory of their direction, so a repeat after them gets its own row.
 */
#include "channel.h"

#include "certinfo.h"
#include "connection-settings.h"
#include "connection.h"
#include "mainwindow.h"
#include "message-tool-resources.h"
#include "mtd16-message-parser.h"
#include "mtd16-message-writer.h"
#include "trace-model.h"

#include <QAction>
#include <QIcon>
#include <QRegularExpression>
#include <QSslCipher>
#include <QSslSocket>
#include <QWidget>

#include <climits>

using MTD16::Message;

namespace {

// The colour and cursor sequences of the bus monitor's lines.
const QRegularExpression ansi_killer(QStringLiteral("\\x1B\\[[0-9;]*[?]?[a-zA-Z]"));
// The start of such a sequence that has not ended yet.
const QRegularExpression ansi_open(QStringLiteral("\\x1B(\\[[0-9;]*[?]?)?\\z"));

// Remembered bus addresses when no received message is remembered: no
// address and not -1 either.
const int NoAddress = INT_MIN;

bool isOn(MainWindow::Toggle toggle)
{
    return MainWindow::global[toggle];
}

const char HexDigits[] = "0123456789ABCDEF";

// One line of a hex dump: offset, 16 bytes in hexadecimal in two groups of
// eight, then the printable characters, short lines padded to line up.
QString dumpLine(int offset, const char *p, int n)
{
    // The offset is printed as at least four upper-case hex digits, so offset 32 gives "0020: ".
    QString line = QString::number(offset, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    line += QLatin1String(": ");
    for (int i = 0; i < n; ++i) {
        // An extra space before byte 8 splits the bytes into two groups of eight.
        if (i == 8)
            line += QLatin1Char(' ');
        if (i > 0)
            line += QLatin1Char(' ');
        const uchar b = uchar(p[i]);
        line += QLatin1Char(HexDigits[b >> 4]);
        line += QLatin1Char(HexDigits[b & 0xF]);
    }
    if (n < 16)
        line += QString(3 * (16 - n) + (n <= 8 ? 1 : 0), QLatin1Char(' '));
    line += QLatin1String("  ");
    for (int i = 0; i < n; ++i) {
        const uchar b = uchar(p[i]);
        // Bytes outside printable ASCII show as a dot.
        line += b >= 0x20 && b <= 0x7E ? QLatin1Char(char(b)) : QLatin1Char('.');
    }
    return line;
}

} // namespace

Channel::Channel(int number, QWidget *parent)
    : QObject(parent),
      m_number(number),
      m_name(QString::number(number)),
      m_connection(new Connection(this)),
      m_collector(new MTD16::MessageCollector),
      m_lastSource(NoAddress),
      m_lastDestination(NoAddress)
{
    initMessageToolResources();
    Connection *c = m_connection;
    QObject::connect(c, &Connection::received, this, &Channel::receive);
    QObject::connect(c, &Connection::blockStarted, this, &Channel::blockStarted);
    QObject::connect(c, &Connection::stateChanged, this, &Channel::stateChanged);
    QObject::connect(c, &Connection::message, this, &Channel::connectionMessage);
    QObject::connect(c, &Connection::rawReceived, this, &Channel::rawReceive);
    QObject::connect(c, &Connection::rawSent, this, &Channel::rawSend);
    QObject::connect(c, QOverload<QString>::of(&Connection::trace), this, &Channel::onTrace);
    QObject::connect(c, &Connection::traceNext, this, &Channel::onTraceNext);

    ConnectionSettings settings;
    // Each channel keeps its settings under its own key, e.g. "Connection1" for channel 1;
    // editConnection saves to the same key.
    settings.restoreFromSettings(QStringLiteral("Connection") + m_name);
    m_connection->setSettings(settings);
}

Channel::~Channel()
{
    delete m_collector;
    delete m_certificateDialog.data();
}

void Channel::setColors(StyleColor rawRx, StyleColor rawTx, StyleColor hexRx, StyleColor hexTx, StyleColor messageRx,
                        StyleColor messageTx)
{
    m_rawRxColor = rawRx;
    m_rawTxColor = rawTx;
    m_hexRxColor = hexRx;
    m_hexTxColor = hexTx;
    m_messageRxColor = messageRx;
    m_messageTxColor = messageTx;
}

QWidget *Channel::parentWidget() const
{
    return qobject_cast<QWidget *>(parent());
}

bool Channel::busTraceMode() const
{
    const ConnectionSettings &s = m_connection->settings();
    // In this mode the bus monitor's lines arrive through onTrace, so receive neither hex-dumps
    // messages nor forwards them to the linked channel.
    return s.mode == ConnectionSettings::Serial && s.bisEnabled && s.bisMode == ConnectionSettings::BisTrace;
}

void Channel::forgetReceived()
{
    m_lastReceived.clear();
    m_lastReceivedRow.reset();
    m_lastSource = NoAddress;
    m_lastDestination = NoAddress;
}

void Channel::forgetSent()
{
    m_lastSent.clear();
    m_lastSentRow.reset();
}

bool Channel::tooOld(const QModelIndex &index) const
{
    if (!index.isValid() || !m_model)
        return true;
    // Only the last two rows count as recent. With 10 rows, row 8 may still be counted and row 7
    // may not. An invalid index, or no model, is always too old.
    return index.row() < m_model->rowCount() - 2;
}

// ---- connection commands

void Channel::editConnection()
{
    ConnectionSettingsDialog dialog(parentWidget());
    dialog.setSettings(m_connection->settings());
    // Cancelling, or settings the dialog refuses to give, leaves the connection unchanged.
    // Accepted settings are stored before they are applied.
    if (dialog.exec() != QDialog::Accepted)
        return;
    ConnectionSettings settings;
    if (!dialog.getSettings(&settings))
        return;
    settings.saveToSettings(QStringLiteral("Connection") + m_name);
    m_connection->setSettings(settings);
}

void Channel::toggleConnected()
{
    m_connection->toggleConnected();
}

void Channel::connect()
{
    m_connection->connect();
}

void Channel::disconnect()
{
    m_connection->disconnect();
}

void Channel::disturb()
{
    m_connection->disturb();
    connectionMessage(tr("DISTURBANCE GENERATED"));
}

void Channel::updateStateActions(QAction *connectAction, QAction *sslAction)
{
    const bool connected = m_connection->isConnected();
    const bool listening = m_connection->isListening();
    if (connectAction) {
        // The icon name also carries the channel name. For example, connected and not listening on
        // channel 1 loads ":/icons/i24_connect1.png".
        const char *icon = connected ? (listening ? "i24_server_connect" : "i24_connect")
                                     : (listening ? "i24_server_disconnect" : "i24_disconnect");
        connectAction->setIcon(QIcon(QStringLiteral(":/icons/") + QLatin1String(icon) + m_name
                                     + QStringLiteral(".png")));
    }
    if (!sslAction)
        return;
    const QSslSocket *socket = m_connection->socket();
    // There are three states: encrypted; encryption configured but not active, where the action is
    // enabled only while connected; and disabled.
    if (socket && socket->isEncrypted()) {
        sslAction->setToolTip(tr("Connection is encrypted."));
        sslAction->setIcon(QIcon(QStringLiteral(":/icons/i24_lock.png")));
        sslAction->setEnabled(true);
    } else if (m_connection->settings().sslEnabled) {
        sslAction->setToolTip(tr("Encryption is NOT active."));
        sslAction->setIcon(QIcon(QStringLiteral(":/icons/i24_lock_open.png")));
        sslAction->setEnabled(connected);
    } else {
        sslAction->setToolTip(tr("Encryption disabled."));
        sslAction->setIcon(QIcon(QStringLiteral(":/icons/i24_lock_open.png")));
        sslAction->setEnabled(false);
    }
}

void Channel::showSslInformation()
{
    const QSslSocket *socket = m_connection->socket();
    if (!socket)
        return;
    const QString caption = tr("Channel %1 at %2").arg(m_number).arg(socket->peerAddress().toString());
    QWidget *owner = parentWidget();
    // Any earlier information dialog of this channel is deleted before the new one takes its
    // place, so at most one is open.
    delete m_certificateDialog.data();
    auto *dialog = new CertificateDialog(owner);
    m_certificateDialog = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Channel %1 encryption information").arg(m_number));
    if (owner)
        dialog->setWindowIcon(owner->windowIcon());
    dialog->setCertificate(socket->peerCertificate(), caption, tr("Peer certificate"));
    dialog->setCertificates(socket->peerCertificateChain(), tr("Peer CA chain"));
    dialog->setCipher(socket->sessionCipher(), tr("Session Cipher"));
    dialog->show();
}

// ---- rows

QModelIndex Channel::memdump(const QString &label, const QByteArray &data, StyleColor colour)
{
    if (!m_model)
        return QModelIndex();
    // Empty data still gets a single row with no text.
    if (data.isEmpty()) {
        const QModelIndex row = m_model->append(label, QString(), colour);
        emit appended(row);
        return row;
    }
    QModelIndex first;
    // The data becomes one row per 16 bytes. The first of these rows is returned.
    for (int offset = 0; offset < data.size(); offset += 16) {
        const QModelIndex row = m_model->append(
            label, dumpLine(offset, data.constData() + offset, qMin(16, data.size() - offset)), colour);
        if (!first.isValid())
            first = row;
        emit appended(row);
    }
    return first;
}

QModelIndex Channel::traceMessage(int src, int dst, const Message &msg, StyleColor colour)
{
    if (!m_model)
        return QModelIndex();
    const MTD16::TagDataLut *lut = isOn(MainWindow::TraceLut) ? m_lut : nullptr;
    const bool prefixed = isOn(MainWindow::HungarianNotation);
    const int tag = msg.tag();
    // The label is cached. It is rebuilt only when the tag, the table in use or the notation
    // toggle differs from the last call, and it is rebuilt on every call for a negative tag.
    if (tag != m_labelTag || lut != m_labelLut || prefixed != m_labelPrefixed || tag < 0) {
        m_label = messageLabel(tag);
        m_labelTag = tag;
        m_labelLut = lut;
        m_labelPrefixed = prefixed;
    }
    const QModelIndex row = m_model->append(m_label, msg, colour, QDateTime(), src, dst);
    emit appended(row);
    return row;
}

QString Channel::messageLabel(int tag) const
{
    const MTD16::MessageWriter writer(isOn(MainWindow::TraceLut) ? m_lut : nullptr,
                                      isOn(MainWindow::HungarianNotation) ? 1 : 0);
    return m_name + QLatin1Char(' ') + writer.tagToText(tag);
}

void Channel::connectionMessage(const QString &str)
{
    if (!m_model)
        return;
    emit appended(m_model->append(connectionLabel(), str, StyleColor::None));
}

void Channel::rawReceive(const QByteArray &data)
{
    if (isOn(MainWindow::Pause) || !isOn(MainWindow::TraceRaw))
        return;
    // A raw row breaks any run of repeated messages, so the next message starts a row of its own.
    forgetReceived();
    memdump(m_name + QStringLiteral(" Raw"), data, m_rawRxColor);
}

void Channel::rawSend(const QByteArray &data)
{
    if (isOn(MainWindow::Pause) || !isOn(MainWindow::TraceRaw))
        return;
    forgetSent();
    memdump(m_name + QStringLiteral(" Raw"), data, m_rawTxColor);
}

// ---- receiving

void Channel::blockStarted()
{
    // Each block starts with an empty collector, so bytes left over from an unfinished message are
    // dropped.
    m_collector->reset();
}

void Channel::receive(int src, int dst, const QByteArray &data)
{
    if (isOn(MainWindow::Pause)) {
        // Paused input is discarded, partial message included, so nothing is joined to bytes that
        // arrive after the pause.
        m_collector->reset();
        return;
    }
    const bool busTrace = busTraceMode();
    m_collector->append(data);
    // Drains every complete message. Bytes of an unfinished one stay in the collector for the next
    // call.
    for (;;) {
        const Message message = m_collector->nextMessage();
        if (message.isEmpty())
            break;
        if (isOn(MainWindow::TraceMessage) && !busTrace) {
            // This clears the remembered message, so while the hex dump is on, every received
            // message gets its own row.
            forgetReceived();
            memdump(m_name + QStringLiteral(" Hex"), message, m_hexRxColor);
        }
        // A repeat needs the same source, the same destination and the same bytes, and the
        // previous row must still be among the last two. Then only that row's count rises.
        if (isOn(MainWindow::HideDup) && src == m_lastSource && dst == m_lastDestination
            && message == m_lastReceived && !tooOld(m_lastReceivedRow.index())) {
            m_model->count(m_lastReceivedRow.index());
            continue;
        }
        m_lastReceived = message;
        m_lastSource = src;
        m_lastDestination = dst;
        m_lastReceivedRow.set(m_model, traceMessage(src, dst, message, m_messageRxColor));
    }
    // The call's raw data goes to the linked channel in one piece, whatever messages it held.
    if (isOn(MainWindow::LinkChannels) && m_other && !busTrace)
        m_other->send(data);
}

void Channel::replay(const QDateTime &time, const QByteArray &data)
{
    // Rows appended while fakeReceive runs take the replay time. Afterwards the time is reset to a
    // null QDateTime.
    if (m_model)
        m_model->setReplayTime(time);
    m_connection->fakeReceive(data);
    if (m_model)
        m_model->setReplayTime(QDateTime());
}

// ---- sending

void Channel::send(const QByteArray &data)
{
    if (isOn(MainWindow::TraceMessage)) {
        // A hex row breaks any run of repeated sent messages.
        forgetSent();
        memdump(m_name + QStringLiteral(" Hex"), data, m_hexTxColor);
    }
    m_connection->send(data);
}

void Channel::sendMessage(const Message &msg)
{
    // A repeated message is still sent; only its trace row is counted instead of being duplicated.
    // While the hex dump is on, send clears the memory, so no repeat is merged then.
    if (isOn(MainWindow::HideDup) && msg == m_lastSent && !tooOld(m_lastSentRow.index())) {
        m_model->count(m_lastSentRow.index());
        send(msg);
        return;
    }
    m_lastSent = msg;
    m_lastSentRow.set(m_model, traceMessage(m_connection->sourceAddress(), m_connection->destinationAddress(),
                                            msg, m_messageTxColor));
    send(msg);
}

void Channel::sendMessage(const QString &txt)
{
    if (txt.isEmpty())
        return;
    MTD16::MessageParser parser(m_lut);
    const QList<Message> messages = parser.parseList(txt);
    // If parsing yields no message, one error row shows the parser's text and nothing is sent.
    // Otherwise each message goes out in order.
    if (messages.isEmpty()) {
        if (m_model)
            emit appended(m_model->append(m_name + QStringLiteral(" Err"), parser.errorText(), StyleColor::Error));
        return;
    }
    for (const Message &msg : messages)
        sendMessage(msg);
}

// ---- the bus monitor's lines

void Channel::onTrace(const QString &str)
{
    // Paused or untraced text is dropped, and the line in progress ends where it stands.
    if (isOn(MainWindow::Pause) || !isOn(MainWindow::TraceMessage)) {
        onTraceNext();
        return;
    }
    if (!m_model)
        return;
    forgetReceived();
    m_traceLine += str;
    // Only the new piece is cleaned; a sequence cut at its end waits for
    // the rest, so the row shows what cleaning the whole line would.
    const int shownPending = m_tracePending.size();
    QString piece = m_tracePending + str;
    const QRegularExpressionMatch open = ansi_open.match(piece);
    // For example, a piece of "ab" then ESC "[3" ends mid-sequence. ESC "[3" is held back and "ab"
    // is cleaned. The next piece "1mcd" rejoins it as ESC "[31mcd", which cleans to "cd".
    if (open.hasMatch()) {
        m_tracePending = open.captured(0);
        piece.truncate(open.capturedStart(0));
    } else {
        m_tracePending.clear();
    }
    piece.remove(ansi_killer);
    m_traceShown += piece;
    // The row grows in place while it is the newest; otherwise it goes and
    // comes back at the end, as a new row would.
    if (!m_model->amendLastRow(m_traceRow, shownPending, piece + m_tracePending)) {
        m_model->remove(m_traceRow);
        m_traceRow = m_model->append(m_name + QStringLiteral(" Trace"), m_traceShown + m_tracePending,
                                     m_hexRxColor);
    }
    // The limit counts the raw text, escape sequences included.
    if (m_traceLine.size() >= MaxTraceLine) {
        // The line goes on in a new row, a cut sequence with it.
        const QString pending = m_tracePending;
        onTraceNext();
        // Both the raw line and the pending text restart with the cut sequence, so the next piece
        // can complete it.
        m_traceLine = m_tracePending = pending;
    }
}

void Channel::onTraceNext()
{
    // appended is emitted once per line, when the line ends, and not each time its row grows.
    if (m_traceRow.isValid())
        emit appended(m_traceRow);
    m_traceLine.clear();
    m_traceShown.clear();
    m_tracePending.clear();
    // The next piece of text starts a new row.
    m_traceRow = QPersistentModelIndex();
}
