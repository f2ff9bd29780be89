#include "application_services.h"

#include <memory>

#include "app/ocr/engine_services_setup.h"
#include "app/voice/voice_recognition_controller.h"
#include "app_localized.h"
#include "data_source_repository.h"
#include "dictionary_translation_controller.h"

void WireApplicationServices(const QString& resourceDirectory) {
    InstallApplicationTexts();
    EngineServicesSetup::wireEngineServices(resourceDirectory);
}

void InitializeDictionaryComponent(QXDictionaryTranslationController& dictionary) {
    dictionary.setClassOfDataSourceRepository(std::make_shared<DefaultDictionaryDataSourceRepository>());
    dictionary.setArrayOfAvailableOCRLanguages(VoiceRecognitionController::googleEngineSupportLanguages());
}
