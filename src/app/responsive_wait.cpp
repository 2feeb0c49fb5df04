/*
 * A nested event loop runs until a single-shot timer quits it after `ms`.
 */
#include "app/responsive_wait.h"

#include <QEventLoop>
#include <QTimer>

namespace velaris::app {

void waitResponsive(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace velaris::app
