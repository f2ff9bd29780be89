#include "app/application_services.h"

#include <memory>

#include "app/app_localized.h"
#include "app/ocr/engine_services_setup.h"
#include "app/voice/voice_recognition_controller.h"
#include "language/dictionary/data_source_repository.h"
#include "language/dictionary/dictionary_translation_controller.h"

namespace skl::app {

using namespace skl::dictionary;

void WireApplicationServices(const QString& resourceDirectory) {
    InstallApplicationTexts();
    EngineServicesSetup::wireEngineServices(resourceDirectory);
}

void InitializeDictionaryComponent(QXDictionaryTranslationController& dictionary) {
    dictionary.setClassOfDataSourceRepository(std::make_shared<DefaultDictionaryDataSourceRepository>());
    dictionary.setArrayOfAvailableOCRLanguages(VoiceRecognitionController::googleEngineSupportLanguages());
}

}  // namespace skl::app
