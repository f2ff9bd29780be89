/*
 * Wires the interface texts and the recognition engine, and configures the dictionary. main calls
 * WireApplicationServices once QApplication exists, because finding the installed resource folder
 * needs the executable's path.
 */
#include "app/application_services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <memory>

#include "app/app_localized.h"
#include "app/ocr/engine_services_setup.h"
#include "app/voice/voice_recognition_controller.h"
#include "language/dictionary/data_source_repository.h"
#include "language/dictionary/dictionary_translation_controller.h"

namespace skl::app {

using namespace skl::dictionary;

QString InstalledResourceDirectory() {
#ifdef SKL_INSTALLED_RESOURCE_DIR_FROM_BIN
    // applicationDirPath needs an application object; without one the answer is empty, the same as
    // for a folder that does not exist.
    if (QCoreApplication::instance() == nullptr) return QString();
    // cleanPath folds the steps upward: /opt/x/bin joined with ../share/r becomes /opt/x/share/r.
    const QString folder = QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                           QStringLiteral(SKL_INSTALLED_RESOURCE_DIR_FROM_BIN));
    if (QFileInfo(folder).isDir()) return folder;
#endif
    return QString();
}

void WireApplicationServices(const QString& resourceDirectory) {
    InstallApplicationTexts();
    QString folder = resourceDirectory;
    // An explicit argument wins. When only the variable is set, folder stays empty on purpose, so
    // that the installed tree does not override it in wireEngineServices.
    if (folder.isEmpty() && qEnvironmentVariableIsEmpty("SKL_RESOURCE_DIR")) folder = InstalledResourceDirectory();
    EngineServicesSetup::wireEngineServices(folder);
}

void InitializeDictionaryComponent(QXDictionaryTranslationController& dictionary) {
    dictionary.setClassOfDataSourceRepository(std::make_shared<DefaultDictionaryDataSourceRepository>());
    dictionary.setArrayOfAvailableOCRLanguages(VoiceRecognitionController::googleEngineSupportLanguages());
}

}  // namespace skl::app
