#include "protocol_data_model_factory.h"

#include "protocol_command_data_model.h"
#include "protocol_file_data_models.h"
#include "protocol_geometry_data_models.h"
#include "protocol_init_connect_data_model.h"
#include "protocol_pen_style_data_model.h"
#include "protocol_sign_time_data_model.h"
#include "protocol_status_notification_data_model.h"
#include "protocol_string_data_model.h"
#include "protocol_stroke_point_data_model.h"

namespace skl::protocol {

std::unique_ptr<SKLProtocolDataModel> SKLProtocolDataModelFactory::dataModelWithByteData(ByteView package,
                                                                                         PackageProblem* problem) {
    PackageProblem found = CheckPackage(package);
    std::unique_ptr<SKLProtocolDataModel> model;
    if (found == PackageProblem::None) {
        model = makeModel(dataModelFromProtocolCategory_dataEncdoing(package[1], package[2]));
        if (!model->initWithByteData(package)) {
            model.reset();
            found = PackageProblem::BadContent;
        }
    }
    if (problem) *problem = found;
    return model;
}

SKLProtocolModelClass SKLProtocolDataModelFactory::dataModelFromProtocolCategory_dataEncdoing(uint64_t category,
                                                                                              int64_t dataEncoding) {
    using C = SKLProtocolModelClass;
    switch (static_cast<SKLProtocolCategory>(category)) {
        case SKLProtocolCategory::ApplicationInfo:
        case SKLProtocolCategory::DeviceInfo:
        case SKLProtocolCategory::Text:
        case SKLProtocolCategory::CloudShareLink:
        case SKLProtocolCategory::PlainString: return C::StringDataModel;
        case SKLProtocolCategory::LanguageCommand:
        case SKLProtocolCategory::MediaCommand:
        case SKLProtocolCategory::AppMode: return C::CommandDataModel;
        case SKLProtocolCategory::LaserPoint: return C::PointDataModel;
        case SKLProtocolCategory::PresentScreenSize: return C::SizeDataModel;
        case SKLProtocolCategory::Stroke:
            switch (dataEncoding) {
                case 1: return C::DataModel;
                case 2: return C::PenStyleDataModel;
                case 3: return C::SizeDataModel;
                default: return C::StrokePointDataModel;
            }
        case SKLProtocolCategory::SignTime: return C::SignTimeDataModel;
        case SKLProtocolCategory::InitConnect: return C::InitConnectDataModel;
        case SKLProtocolCategory::StatusNotification: return C::StatusNotificationDataModel;
        case SKLProtocolCategory::RequestToSend: return C::RequestToSendDataModel;
        case SKLProtocolCategory::FileInfo: return C::FileInfoDataModel;
        case SKLProtocolCategory::FileTransfer: return C::FileTransferDataModel;
        default: return C::DataModel;
    }
}

std::unique_ptr<SKLProtocolDataModel> SKLProtocolDataModelFactory::makeModel(SKLProtocolModelClass modelClass) {
    using C = SKLProtocolModelClass;
    switch (modelClass) {
        case C::StringDataModel: return std::make_unique<SKLProtocolStringDataModel>();
        case C::CommandDataModel: return std::make_unique<SKLProtocolCommandDataModel>();
        case C::PointDataModel: return std::make_unique<SKLProtocolPointDataModel>();
        case C::SizeDataModel: return std::make_unique<SKLProtocolSizeDataModel>();
        case C::PenStyleDataModel: return std::make_unique<SKLProtocolPenStyleDataModel>();
        case C::StrokePointDataModel: return std::make_unique<SKLProtocolStrokePointDataModel>();
        case C::SignTimeDataModel: return std::make_unique<SKLProtocolSignTimeDataModel>();
        case C::InitConnectDataModel: return std::make_unique<SKLProtocolInitConnectDataModel>();
        case C::StatusNotificationDataModel: return std::make_unique<SKLProtocolStatusNotificationDataModel>();
        case C::RequestToSendDataModel: return std::make_unique<SKLProtocolRequestToSendDataModel>();
        case C::FileInfoDataModel: return std::make_unique<SKLProtocolFileInfoDataModel>();
        case C::FileTransferDataModel: return std::make_unique<SKLProtocolFileTransferDataModel>();
        case C::DataModel: break;
    }
    return std::make_unique<SKLProtocolDataModel>();
}

bool SKLProtocolDataModelFactory::modelMatchesItsCategory(const SKLProtocolDataModel& model) {
    using C = SKLProtocolModelClass;
    const SKLProtocolDataModel* m = &model;
    switch (dataModelFromProtocolCategory_dataEncdoing(model.header().category(), model.header().dataEncoding())) {
        case C::StringDataModel: return dynamic_cast<const SKLProtocolStringDataModel*>(m);
        case C::CommandDataModel: return dynamic_cast<const SKLProtocolCommandDataModel*>(m);
        case C::PointDataModel: return dynamic_cast<const SKLProtocolPointDataModel*>(m);
        case C::SizeDataModel: return dynamic_cast<const SKLProtocolSizeDataModel*>(m);
        case C::PenStyleDataModel: return dynamic_cast<const SKLProtocolPenStyleDataModel*>(m);
        case C::StrokePointDataModel: return dynamic_cast<const SKLProtocolStrokePointDataModel*>(m);
        case C::SignTimeDataModel: return dynamic_cast<const SKLProtocolSignTimeDataModel*>(m);
        case C::InitConnectDataModel: return dynamic_cast<const SKLProtocolInitConnectDataModel*>(m);
        case C::StatusNotificationDataModel: return dynamic_cast<const SKLProtocolStatusNotificationDataModel*>(m);
        case C::RequestToSendDataModel: return dynamic_cast<const SKLProtocolRequestToSendDataModel*>(m);
        case C::FileInfoDataModel: return dynamic_cast<const SKLProtocolFileInfoDataModel*>(m);
        case C::FileTransferDataModel: return dynamic_cast<const SKLProtocolFileTransferDataModel*>(m);
        case C::DataModel: return true;
    }
    return false;
}

}  // namespace skl::protocol
