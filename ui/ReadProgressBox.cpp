#include "ReadProgressBox.h"

#include "MessageBoxes.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {
std::atomic<int> running{0};

// A bar of 1000 steps, by the bytes read of all there is to read.
int permille(const TReadProgress& progress) {
    const qint64 total = progress.Total();
    return total <= 0 ? 0 : static_cast<int>(std::clamp<qint64>(progress.Done() * 1000 / total, 0, 1000));
}
} // namespace

int ReadsRunning() {
    return running.load();
}

bool RunReadWithProgress(QWidget* window, const QString& text, const std::function<void(TReadProgress&)>& read) {
    TReadProgress progress;
    std::atomic<int> hold{0}; // in a test: 1 while the read waits at its first step, 2 after
    std::optional<ModalHook::Answer> prepared;
    if (ModalHook::enabled()) {
        prepared = ModalHook::peek(ModalHook::Kind::Progress);
        if (prepared)
            progress.OnAdvance = [&hold](TReadProgress& p) {
                // Held at its first step until the test's answer is taken: a press of 取消 lands
                // mid-read.
                int first = 0;
                if (!hold.compare_exchange_strong(first, 1))
                    return;
                while (!p.Cancelled() && hold == 1)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            };
    }
    ++running;
    std::future<void> reading = std::async(std::launch::async, [&] {
        struct Ended {
            ~Ended() { --running; }
        } ended;
        read(progress);
    });
    QEventLoop loop;
    QTimer watch;
    watch.setInterval(prepared ? 5 : 40);
    std::unique_ptr<QProgressDialog> box;
    if (!ModalHook::enabled()) {
        box = std::make_unique<QProgressDialog>(text, QStringLiteral("取消"), 0, 1000, window);
        box->setWindowTitle(AppTitle());
        box->setWindowModality(Qt::WindowModal);
        box->setMinimumDuration(300); // a small file is read before it would show
        box->setAutoReset(false);
        box->setAutoClose(false);
        box->setMinimumWidth(420);
        QObject::connect(box.get(), &QProgressDialog::canceled, &loop, [&] {
            progress.Cancel();
            box->setLabelText(QStringLiteral("正在取消……"));
            box->setCancelButton(nullptr);
        });
        box->setValue(0);
    }
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            loop.quit();
            return;
        }
        if (box && !progress.Cancelled())
            box->setValue(permille(progress));
        if (hold == 1) {
            const auto answer = ModalHook::take(ModalHook::Kind::Progress, QStringLiteral("取消"), text);
            if (!answer || !answer->accept)
                progress.Cancel();
            hold = 2;
        }
    });
    watch.start();
    if (reading.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        loop.exec();
    watch.stop();
    // Also when the program is ending while the read runs: it stops, and this waits for it.
    if (reading.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        progress.Cancel();
    if (box)
        box->hide();
    try {
        reading.get();
    } catch (const EReadCancelled&) {
        return false;
    }
    return !progress.Cancelled();
}
