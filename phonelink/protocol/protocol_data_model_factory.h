#pragma once

#include <memory>
#include <optional>
#include <variant>

#include "phonelink/protocol/protocol_command_data_model.h"
#include "phonelink/protocol/protocol_file_data_models.h"
#include "phonelink/protocol/protocol_geometry_data_models.h"
#include "phonelink/protocol/protocol_init_connect_data_model.h"
#include "phonelink/protocol/protocol_package_check.h"
#include "phonelink/protocol/protocol_pen_style_data_model.h"
#include "phonelink/protocol/protocol_sign_time_data_model.h"
#include "phonelink/protocol/protocol_status_notification_data_model.h"
#include "phonelink/protocol/protocol_string_data_model.h"
#include "phonelink/protocol/protocol_stroke_point_data_model.h"

namespace skl::protocol {

// One received message: the model that reads its category's content. The
// plain SKLProtocolDataModel is the header-only message.
using SKLProtocolModel =
    std::variant<SKLProtocolDataModel, SKLProtocolStringDataModel, SKLProtocolCommandDataModel,
                 SKLProtocolPointDataModel, SKLProtocolSizeDataModel, SKLProtocolPenStyleDataModel,
                 SKLProtocolStrokePointDataModel, SKLProtocolSignTimeDataModel, SKLProtocolInitConnectDataModel,
                 SKLProtocolStatusNotificationDataModel, SKLProtocolRequestToSendDataModel,
                 SKLProtocolFileInfoDataModel, SKLProtocolFileTransferDataModel>;

// The position of a model in SKLProtocolModel.
template <class Model, size_t I = 0>
constexpr size_t ModelIndexOf() {
    static_assert(I < std::variant_size_v<SKLProtocolModel>, "not a model of SKLProtocolModel");
    if constexpr (std::is_same_v<std::variant_alternative_t<I, SKLProtocolModel>, Model>)
        return I;
    else
        return ModelIndexOf<Model, I + 1>();
}

// The model that reads a category's content (strokes: by data encoding), as
// its position in SKLProtocolModel. Every other category is a bare header.
constexpr size_t ModelIndexForCategory(uint64_t category, int64_t dataEncoding) {
    switch (static_cast<SKLProtocolCategory>(category)) {
        case SKLProtocolCategory::ApplicationInfo:
        case SKLProtocolCategory::DeviceInfo:
        case SKLProtocolCategory::Text:
        case SKLProtocolCategory::CloudShareLink:
        case SKLProtocolCategory::PlainString: return ModelIndexOf<SKLProtocolStringDataModel>();
        case SKLProtocolCategory::LanguageCommand:
        case SKLProtocolCategory::MediaCommand:
        case SKLProtocolCategory::AppMode: return ModelIndexOf<SKLProtocolCommandDataModel>();
        case SKLProtocolCategory::LaserPoint: return ModelIndexOf<SKLProtocolPointDataModel>();
        case SKLProtocolCategory::PresentScreenSize: return ModelIndexOf<SKLProtocolSizeDataModel>();
        case SKLProtocolCategory::Stroke:
            switch (dataEncoding) {
                case 1: return ModelIndexOf<SKLProtocolDataModel>();
                case 2: return ModelIndexOf<SKLProtocolPenStyleDataModel>();
                case 3: return ModelIndexOf<SKLProtocolSizeDataModel>();
                default: return ModelIndexOf<SKLProtocolStrokePointDataModel>();
            }
        case SKLProtocolCategory::SignTime: return ModelIndexOf<SKLProtocolSignTimeDataModel>();
        case SKLProtocolCategory::InitConnect: return ModelIndexOf<SKLProtocolInitConnectDataModel>();
        case SKLProtocolCategory::StatusNotification: return ModelIndexOf<SKLProtocolStatusNotificationDataModel>();
        case SKLProtocolCategory::RequestToSend: return ModelIndexOf<SKLProtocolRequestToSendDataModel>();
        case SKLProtocolCategory::FileInfo: return ModelIndexOf<SKLProtocolFileInfoDataModel>();
        case SKLProtocolCategory::FileTransfer: return ModelIndexOf<SKLProtocolFileTransferDataModel>();
        default: return ModelIndexOf<SKLProtocolDataModel>();
    }
}

// Turns one received package into the model of its category.
class SKLProtocolDataModelFactory {
public:
    // The message, or nothing when the package's framing is unsound or its
    // content does not fit the model; problem (when given) then says why.
    static std::optional<SKLProtocolModel> modelWithByteData(ByteView package, PackageProblem* problem = nullptr);
    // The same, as the model alone.
    static std::unique_ptr<SKLProtocolDataModel> dataModelWithByteData(ByteView package,
                                                                       PackageProblem* problem = nullptr);
    // An empty model of the position ModelIndexForCategory gives.
    static SKLProtocolModel emptyModel(size_t modelIndex);
};

// The header every message has.
inline const SKLProtocolDataModel& BaseModel(const SKLProtocolModel& model) {
    return std::visit([](const SKLProtocolDataModel& m) -> const SKLProtocolDataModel& { return m; }, model);
}

}  // namespace skl::protocol
