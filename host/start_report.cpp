#include "start_report.h"

#include "item_lookup.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

struct StartFrames {
    std::atomic<bool> firstShown = false;
    std::atomic<bool> accountsInFrame = false;
    std::atomic<bool> accountsShown = false;
};

bool showsAccountCard(QQuickItem *root)
{
    return findVisibleItem(root, [](const QQuickItem &item) {
               return item.objectName().startsWith(QLatin1String("account-card-"));
           }) != nullptr;
}

void print(const char *what, const QElapsedTimer &sinceStart)
{
    std::fprintf(stderr, "%s after %lld ms\n", what, static_cast<long long>(sinceStart.elapsed()));
}

} // namespace

void reportStartFrames(QQuickWindow &window, const QElapsedTimer &sinceStart)
{
    auto frames = std::make_shared<StartFrames>();
    // The items are read while the GUI thread is blocked for the scene's synchronization, so
    // the frame that follows is the one that draws what was found.
    QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &window,
        [&window, frames] {
            if (!frames->accountsShown && showsAccountCard(window.contentItem())) {
                frames->accountsInFrame = true;
            }
        },
        Qt::DirectConnection);
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [frames, &sinceStart] {
            if (!frames->firstShown.exchange(true)) {
                print("first frame", sinceStart);
            }
            if (frames->accountsInFrame && !frames->accountsShown.exchange(true)) {
                print("accounts on screen", sinceStart);
            }
        },
        Qt::DirectConnection);
}
