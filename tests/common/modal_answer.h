#ifndef VZ_TEST_MODAL_ANSWER_H
#define VZ_TEST_MODAL_ANSWER_H

// Answers a modal window that the code under test runs with exec(): a timer
// looks at QApplication::activeModalWidget() every few milliseconds and hands
// the first one of the wanted kind to the answer. When none shows in time,
// whatever modal window is open is closed, so the test fails instead of
// hanging. Destroying the returned object stops the watch.
//
//   const auto box = TestModal::answer<QMessageBox>([&](QMessageBox *b) {
//       text = b->text();
//       b->button(QMessageBox::Close)->click();
//   });
//   codeThatShowsTheBox();
//   QVERIFY(box->answered());

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace TestModal {

// Long enough for a loaded machine; a missing window still ends the wait.
const int AnswerTimeoutMs = 20000;

class Pending
{
public:
    struct State
    {
        bool answered = false;
        bool timedOut = false;
    };

    Pending(QTimer *timer, std::shared_ptr<State> state) : m_timer(timer), m_state(std::move(state)) {}
    Pending(const Pending &) = delete;
    Pending &operator=(const Pending &) = delete;
    ~Pending()
    {
        if (m_timer) {
            m_timer->stop();
            m_timer->deleteLater();
        }
    }

    bool answered() const { return m_state->answered; }
    bool timedOut() const { return m_state->timedOut; }

private:
    QPointer<QTimer> m_timer;
    std::shared_ptr<State> m_state;
};

namespace Detail {

// Hands the first visible W that `current` returns, and for which `match`
// holds, to `act`; closes whatever `current` returns once `timeoutMs` passed.
template <class W>
std::unique_ptr<Pending> watch(QWidget *(*current)(), std::function<void(W *)> act,
                               std::function<bool(W *)> match, int timeoutMs)
{
    auto state = std::make_shared<Pending::State>();
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(timer, &QTimer::timeout, timer, [=]() {
        QWidget *shown = current();
        W *target = qobject_cast<W *>(shown);
        if (target && target->isVisible() && (!match || match(target))) {
            timer->stop();
            timer->deleteLater();
            state->answered = true;
            act(target);
            return;
        }
        if (clock.elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            state->timedOut = true;
            if (auto *dialog = qobject_cast<QDialog *>(shown))
                dialog->reject();
            else if (shown)
                shown->close();
        }
    });
    timer->start();
    return std::make_unique<Pending>(timer, state);
}

} // namespace Detail

// Waits for a visible modal W for which `match` holds (any W without it).
template <class W>
std::unique_ptr<Pending> answer(std::function<void(W *)> act,
                                std::function<bool(W *)> match = nullptr,
                                int timeoutMs = AnswerTimeoutMs)
{
    return Detail::watch<W>(&QApplication::activeModalWidget, std::move(act), std::move(match), timeoutMs);
}

// The same for a popup (a menu, a picker) that runs its own event loop.
template <class W>
std::unique_ptr<Pending> answerPopup(std::function<void(W *)> act,
                                     std::function<bool(W *)> match = nullptr,
                                     int timeoutMs = AnswerTimeoutMs)
{
    return Detail::watch<W>(&QApplication::activePopupWidget, std::move(act), std::move(match), timeoutMs);
}

} // namespace TestModal

#endif
