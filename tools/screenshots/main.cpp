// velyn-screenshots [--out DIR] [--list] [SCENE...]: renders every registered scene (or the named ones) in
// each of its variants with the offscreen platform and writes them as PNG files into DIR (default
// "screenshots"). `make screenshots` runs it into the build folder.

#include "scene_renderer.h"
#include "scenes.h"
#include "theme/tavo_style.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
    // Shots are the same on every machine: no display, no local time zone.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "UTC");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velyn-screenshots"));
    // The program's faces, style and palette, as the program itself installs them at start.
    velyn::installThemeOnApplication();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders the program's scenes to PNG files."));
    parser.addHelpOption();
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder for the PNG files."),
                                       QStringLiteral("dir"), QStringLiteral("screenshots"));
    const QCommandLineOption listOption(QStringLiteral("list"), QStringLiteral("List the scenes and stop."));
    parser.addOption(outOption);
    parser.addOption(listOption);
    parser.addPositionalArgument(QStringLiteral("scene"), QStringLiteral("Scenes to render (default: all)."));
    parser.process(app);

    velyn::screenshots::SceneRegistry registry;
    velyn::screenshots::registerScenes(registry);

    if (parser.isSet(listOption)) {
        for (const auto& scene : registry.scenes())
            std::printf("%s\n", qPrintable(scene.name));
        return 0;
    }

    std::vector<const velyn::screenshots::Scene*> chosen;
    for (const QString& name : parser.positionalArguments()) {
        const auto* scene = registry.find(name);
        if (!scene) {
            std::fprintf(stderr, "no scene named %s (see --list)\n", qPrintable(name));
            return 2;
        }
        chosen.push_back(scene);
    }
    if (chosen.empty()) {
        for (const auto& scene : registry.scenes())
            chosen.push_back(&scene);
    }

    const QDir out(parser.value(outOption));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    int failures = 0;
    for (const auto* scene : chosen) {
        for (const auto& variant : velyn::screenshots::variantsOf(*scene)) {
            const QString path = out.filePath(velyn::screenshots::fileNameOf(*scene, variant));
            const QImage image = velyn::screenshots::renderScene(*scene, variant);
            if (image.isNull() || !image.save(path, "PNG")) {
                std::fprintf(stderr, "failed: %s\n", qPrintable(path));
                ++failures;
                continue;
            }
            std::printf("%s\n", qPrintable(path));
        }
    }
    return failures == 0 ? 0 : 1;
}
