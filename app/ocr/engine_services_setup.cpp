#include "app/ocr/engine_services_setup.h"

#include <QFileInfo>
#include <mutex>

#include "api/engine_state.h"
#include "api/facade/qx_ocr_controller.h"
#include "app/ocr/qx_ocr_controller_qt.h"
#include "foundation/log/log_controller.h"
#include "language/chineseconv/conversion_format.h"
#include "language/chineseconv/traditional_convert_controller.h"

namespace skl::app {

using namespace skl::dictionary;

using namespace skl::foundation;

qint64 EngineDictionaryForms::modeMaskFromString(const QString& language) {
    return QXOCRControllerQt::modeMaskFromString(language);
}

QString EngineDictionaryForms::prototypeWordFromString_modeMask(const QString& word, qint64 modeMask) {
    // A mask outside the engine's 32 bits names no language.
    if (modeMask < 0 || modeMask > 0xFFFFFFFFLL) return QString();
    return QXOCRControllerQt::prototypeWordFromString_modeMask(word, static_cast<quint32>(modeMask));
}

namespace EngineServicesSetup {

QString applicationResourceDirectory() {
    return QString::fromStdString(engine::QXOCRController::sharedResourceDirectory());
}

void wireEngineServices(const QString& resourceDirectory) {
    if (!resourceDirectory.isEmpty())
        engine::QXOCRController::setSharedResourceDirectory(resourceDirectory.toStdString());
    const std::string folder = engine::QXOCRController::sharedResourceDirectory();
    // The shared facade sets the engine's data path when it is made; if an
    // earlier call made it already, the path is set here.
    {
        engine::QXOCRController& shared = QXOCRControllerQt::sharedInstance();
        std::lock_guard<std::recursive_mutex> guard(shared.lock());
        engine::OcrSetResourcePath((folder + "/").c_str());
    }
    TraditionalConvertController::setResourceDirectory(folder);
    EngineServices::shared().dictionaryForms = std::make_shared<EngineDictionaryForms>();
    QXLogController::sharedLogWithMask_format(1, "%s Engine resources: %s", Q_FUNC_INFO, folder.c_str());
    // Without its tables the converter hands Simplified text back unchanged.
    for (const auto& file : skl::chineseconv::kConversionFiles) {
        const QString path = QString::fromStdString(folder) + QLatin1Char('/') + QLatin1String(file.name);
        if (!QFileInfo::exists(path))
            QXLogController::sharedLogWithMask_format(1, "%s Missing data file: %s", Q_FUNC_INFO, qPrintable(path));
    }
}

}  // namespace EngineServicesSetup

}  // namespace skl::app
