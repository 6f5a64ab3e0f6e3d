#ifndef VZ_CHANNEL_H
#define VZ_CHANNEL_H

#include "mtd16-message.h"
#include "style-settings.h"
#include "trace-model.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>

class CertificateDialog;
class Connection;
class QAction;
class QWidget;

namespace MTD16 {
class TagDataLut;
}

// One of the message tool's two channels: joins a device connection to the
// trace. What the connection reads and writes becomes trace rows with this
// channel's labels and colours; complete messages are cut from the received
// stream and named through the definitions; repeats may be counted instead
// of shown; received bytes may go on out of the other channel; typed text
// is parsed and sent. The display toggles of MainWindow::global steer it.
class Channel : public QObject
{
    Q_OBJECT

public:
    // A bus trace line is closed after this many characters, so that noise
    // on the line (which never ends a line) cannot grow one row for ever.
    enum { MaxTraceLine = 16384 };

    Channel(int number, QWidget *parent);
    ~Channel() override;

    int number() const { return m_number; }
    QString name() const { return m_name; }
    // The label of the rows that report on the connection.
    QString connectionLabel() const { return m_name + QStringLiteral(" Con"); }
    // The label of a message row of the tag, as the names and notation of
    // the display toggles give it now.
    QString messageLabel(int tag) const;
    Connection *connection() const { return m_connection; }

    // Set by the main window: the shared trace, the name tables (not owned,
    // may be null) and the partner channel.
    void setTraceModel(TraceModel *model) { m_model = model; }
    TraceModel *traceModel() const { return m_model; }
    void setLookupTable(const MTD16::TagDataLut *lut)
    {
        m_lut = lut;
        m_labelTag = -1;
    }
    const MTD16::TagDataLut *lookupTable() const { return m_lut; }
    void setOtherChannel(Channel *other) { m_other = other; }
    Channel *otherChannel() const { return m_other; }

    void setColors(StyleColor rawRx, StyleColor rawTx, StyleColor hexRx, StyleColor hexTx, StyleColor messageRx,
                   StyleColor messageTx);

    // Feeds logged bytes through the receive path as if read at that time.
    void replay(const QDateTime &time, const QByteArray &data);
    void updateStateActions(QAction *connectAction, QAction *sslAction);
    QModelIndex traceMessage(int src, int dst, const MTD16::Message &msg, StyleColor colour);
    QModelIndex memdump(const QString &label, const QByteArray &data, StyleColor colour);
    bool tooOld(const QModelIndex &index) const;

public slots:
    void editConnection();
    void sendMessage(const QString &txt);
    void sendMessage(const MTD16::Message &msg);
    void send(const QByteArray &data);
    void toggleConnected();
    void connect();
    void disconnect();
    void disturb();
    void showSslInformation();

signals:
    void stateChanged();
    void appended(const QModelIndex &index);

private slots:
    void blockStarted();
    void receive(int src, int dst, const QByteArray &data);
    void connectionMessage(const QString &str);
    void rawReceive(const QByteArray &data);
    void rawSend(const QByteArray &data);
    void onTrace(const QString &str);
    void onTraceNext();

private:
    bool busTraceMode() const;
    void forgetReceived();
    void forgetSent();
    QWidget *parentWidget() const;

    int m_number;
    QString m_name;
    const MTD16::TagDataLut *m_lut = nullptr;
    Connection *m_connection;
    MTD16::MessageCollector *m_collector;
    TraceModel *m_model = nullptr;
    Channel *m_other = nullptr;
    StyleColor m_rawRxColor = StyleColor::Text;
    StyleColor m_rawTxColor = StyleColor::Text;
    StyleColor m_hexRxColor = StyleColor::Text;
    StyleColor m_hexTxColor = StyleColor::Text;
    StyleColor m_messageRxColor = StyleColor::Text;
    StyleColor m_messageTxColor = StyleColor::Text;
    int m_lastSource;
    int m_lastDestination;
    MTD16::Message m_lastReceived;
    TraceRowRef m_lastReceivedRow;
    MTD16::Message m_lastSent;
    TraceRowRef m_lastSentRow;
    QString m_traceLine;
    QPersistentModelIndex m_traceRow;
    QPointer<CertificateDialog> m_certificateDialog;
    // The line without its colour sequences so far, and the start of a
    // sequence still waiting for its end.
    QString m_traceShown;
    QString m_tracePending;
    // The label of the last message row, shared by the next ones of its
    // tag while names and notation stay.
    int m_labelTag = -1;
    const MTD16::TagDataLut *m_labelLut = nullptr;
    bool m_labelPrefixed = false;
    QString m_label;
};

#endif
