#pragma once

#include <memory>

#include "protocol_data_model.h"
#include "protocol_package_check.h"

namespace skl::protocol {

// The model that reads a category's content.
enum class SKLProtocolModelClass {
    DataModel,  // header only
    StringDataModel,
    CommandDataModel,
    PointDataModel,
    SizeDataModel,
    PenStyleDataModel,
    StrokePointDataModel,
    SignTimeDataModel,
    InitConnectDataModel,
    StatusNotificationDataModel,
    RequestToSendDataModel,
    FileInfoDataModel,
    FileTransferDataModel,
};

// Turns one received package into the model of its category.
class SKLProtocolDataModelFactory {
public:
    // The model, or nothing when the package's framing is unsound or its
    // content does not fit the model; problem (when given) then says why.
    static std::unique_ptr<SKLProtocolDataModel> dataModelWithByteData(ByteView package,
                                                                       PackageProblem* problem = nullptr);
    static SKLProtocolModelClass dataModelFromProtocolCategory_dataEncdoing(uint64_t category, int64_t dataEncoding);
    static std::unique_ptr<SKLProtocolDataModel> makeModel(SKLProtocolModelClass modelClass);
    // True when the model is of the class its header's category and encoding call for.
    static bool modelMatchesItsCategory(const SKLProtocolDataModel& model);
};

}  // namespace skl::protocol
