/*
 * Builds the launcher from the process arguments and the session bus, and runs the event loop only
 * when start reports that it must wait.
 */
#include "launcher/Launcher.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Launcher launcher(Launcher::optionsFrom(app.arguments()), QDBusConnection::sessionBus());
    // Queued delivery runs exit from inside the event loop, where it ends exec with the code
    // carried by finished.
    QObject::connect(&launcher, &Launcher::finished, &app, &QCoreApplication::exit, Qt::QueuedConnection);
    const int early = launcher.start();
    if (early >= 0) {
        return early;
    }
    return app.exec();
}
