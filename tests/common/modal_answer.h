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

// Waits for a visible modal W for which `match` holds (any W without it).
template <class W>
std::unique_ptr<Pending> answer(std::function<void(W *)> act,
                                std::function<bool(W *)> match = nullptr,
                                int timeoutMs = 20000)
{
    auto state = std::make_shared<Pending::State>();
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(timer, &QTimer::timeout, timer, [=]() {
        QWidget *modal = QApplication::activeModalWidget();
        W *target = qobject_cast<W *>(modal);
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
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else if (modal)
                modal->close();
        }
    });
    timer->start();
    return std::make_unique<Pending>(timer, state);
}

} // namespace TestModal

#endif
