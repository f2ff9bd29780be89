// app_icon_render FOLDER SIZE...: writes the application's icon as
// FOLDER/<size>x<size>/apps/skylatch.png for each size, the layout of the
// desktop's icon theme.
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "app/app_icon.h"

int main(int argc, char** argv) {
    // The program name, the folder and one size make three arguments. Status 2 stands for bad
    // arguments, 1 for a failed write.
    if (argc < 3) {
        std::fprintf(stderr, "usage: app_icon_render FOLDER SIZE...\n");
        return 2;
    }
    // Has to be set before QGuiApplication is constructed, since the platform plugin is chosen
    // there; drawing then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        // Each size is checked as its turn comes: with "16 32 x" the first two icons are already
        // written when x ends the run.
        if (!ok || size < 16 || size > 1024) {
            std::fprintf(stderr, "app_icon_render: bad size '%s'\n", argv[i]);
            return 2;
        }
        const QString folder = root.filePath(QStringLiteral("%1x%1/apps").arg(size));
        const QString file = QDir(folder).filePath(QStringLiteral("skylatch.png"));
        if (!QDir().mkpath(folder) || !skl::app::AppIcon(size).save(file)) {
            std::fprintf(stderr, "app_icon_render: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
