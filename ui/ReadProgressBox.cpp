#include "ReadProgressBox.h"

#include "MessageBoxes.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace {
std::atomic<int> running{0};

// A bar of 1000 steps, by the bytes read of all there is to read.
int permille(const TReadProgress& progress) {
    const qint64 total = progress.Total();
    return total <= 0 ? 0 : static_cast<int>(std::clamp<qint64>(progress.Done() * 1000 / total, 0, 1000));
}

// What the reading thread and the window share. Held by both: a read that is let go (it did not
// stop in time) keeps it until it ends.
struct TReadJob {
    TReadProgress progress;
    std::function<void(TReadProgress&)> read;
    std::atomic<int> hold{0}; // in a test: 1 while the read waits at its first step, 2 after
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr error;

    bool isDone() {
        std::lock_guard lock(mutex);
        return done;
    }
    bool waitDone(std::chrono::milliseconds most) {
        std::unique_lock lock(mutex);
        return ended.wait_for(lock, most, [this] { return done; });
    }
};
} // namespace

int ReadsRunning() {
    return running.load();
}

bool RunReadWithProgress(QWidget* window, const QString& text, std::function<void(TReadProgress&)> read) {
    auto job = std::make_shared<TReadJob>();
    job->read = std::move(read);
    std::optional<ModalHook::Answer> prepared;
    if (ModalHook::enabled()) {
        prepared = ModalHook::peek(ModalHook::Kind::Progress);
        if (prepared)
            job->progress.OnAdvance = [hold = &job->hold](TReadProgress& p) {
                // Held at its first step until the test's answer is taken: a press of 取消 lands
                // mid-read.
                int first = 0;
                if (!hold->compare_exchange_strong(first, 1))
                    return;
                while (!p.Cancelled() && *hold == 1)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            };
    }
    ++running;
    std::thread([job] {
        try {
            job->read(job->progress);
        } catch (...) {
            job->error = std::current_exception();
        }
        job->read = nullptr; // what the read holds goes with it, on its own thread
        {
            std::lock_guard lock(job->mutex);
            --running; // before it is seen done: a caller that saw it end counts it gone
            job->done = true;
        }
        job->ended.notify_all();
    }).detach();

    QEventLoop loop;
    QTimer watch;
    watch.setInterval(prepared ? 5 : 40);
    std::unique_ptr<QProgressDialog> box;
    // Once told to stop, the read has kStoppedReadWaitMs to end; the box says so meanwhile.
    QElapsedTimer sinceCancel;
    if (!ModalHook::enabled()) {
        box = std::make_unique<QProgressDialog>(text, QStringLiteral("取消"), 0, 1000, window);
        box->setWindowTitle(AppTitle());
        box->setWindowModality(Qt::WindowModal);
        box->setMinimumDuration(300); // a small file is read before it would show
        box->setAutoReset(false);
        box->setAutoClose(false);
        box->setMinimumWidth(420);
        QObject::connect(box.get(), &QProgressDialog::canceled, &loop, [&] {
            job->progress.Cancel();
            box->setLabelText(QStringLiteral("正在取消……"));
            box->setCancelButton(nullptr);
        });
        box->setValue(0);
    }
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (job->isDone()) {
            loop.quit();
            return;
        }
        if (job->progress.Cancelled()) {
            if (!sinceCancel.isValid())
                sinceCancel.start();
            else if (sinceCancel.elapsed() >= kStoppedReadWaitMs)
                loop.quit(); // let go: it ends on its own thread
            return;
        }
        if (box)
            box->setValue(permille(job->progress));
        if (job->hold == 1) {
            const auto answer = ModalHook::take(ModalHook::Kind::Progress, QStringLiteral("取消"), text);
            if (!answer || !answer->accept)
                job->progress.Cancel();
            job->hold = 2;
        }
    });
    watch.start();
    if (!job->isDone())
        loop.exec();
    watch.stop();
    // The loop also ends when the program is ending while the read runs (QApplication::exit ends
    // every loop): the read is told to stop and waited for a moment, never for ever.
    if (!job->isDone()) {
        job->progress.Cancel();
        job->waitDone(std::chrono::milliseconds(
            sinceCancel.isValid() ? std::max<qint64>(0, kStoppedReadWaitMs - sinceCancel.elapsed())
                                  : kStoppedReadWaitMs));
    }
    if (box)
        box->hide();
    if (!job->isDone())
        return false; // let go
    if (job->error) {
        try {
            std::rethrow_exception(job->error);
        } catch (const EReadCancelled&) {
            return false;
        }
    }
    return !job->progress.Cancelled();
}
