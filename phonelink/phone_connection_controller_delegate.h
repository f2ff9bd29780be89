#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <vector>

#include "phonelink/protocol/protocol_stroke_point_data_model.h"
#include "phonelink/received_voice_files.h"

namespace skl::phonelink {

class PhoneConnectionController;

// The main listener of the hub. Every operation is optional: the defaults do
// nothing. The first argument is always the hub.
class PhoneConnectionControllerDelegate {
public:
    virtual ~PhoneConnectionControllerDelegate() = default;

    // The application's work state (0 when not answered).
    virtual uint64_t connectionControllerRequestCurrentWorkState(PhoneConnectionController*) { return 0; }
    virtual void connectionControllerStateChanged(PhoneConnectionController*) {}
    // The update requests return whether the listener handled them; when it
    // does not, the hub treats the package as one of its own version.
    virtual bool connectionControllerRequestUpdateMobileApp(PhoneConnectionController*) { return false; }
    virtual bool connectionControllerRequestUpdateComputerApp(PhoneConnectionController*) { return false; }
    virtual void connectionController_receiveAppModeChange(PhoneConnectionController*, uint64_t /*mode*/) {}
    virtual void connectionController_receiveDevicePluginOut(PhoneConnectionController*, bool /*pluggedIn*/) {}
    virtual void connectionController_receiveApplicationInfo(PhoneConnectionController*, const QString&) {}
    virtual void connectionController_receiveDeviceInfo(PhoneConnectionController*, const QString&) {}
    virtual void connectionController_receiveLanguageCommandWithLanguageID(PhoneConnectionController*,
                                                                           uint64_t /*languageID*/) {}
    virtual void connectionController_receiveText(PhoneConnectionController*, const QString&) {}
    virtual void connectionControllerReceiveDebugRequest(PhoneConnectionController*) {}
    virtual void connectionController_receiveMediaCommand(PhoneConnectionController*, uint64_t /*command*/) {}
    virtual void connectionControllerReceiveTestConnect(PhoneConnectionController*) {}
    virtual void connectionController_requestSetPoint(PhoneConnectionController*, QPointF) {}
    virtual void connectionController_requestSwitchPresentMode(PhoneConnectionController*, QSizeF) {}
    virtual void connectionController_startTransferFileWithName(PhoneConnectionController*, const QString&) {}
    virtual void connectionControllerStopTransferFile(PhoneConnectionController*) {}
    // The received voice note could not be written; the phone has been told.
    // A listener without its own report stops the transfer.
    virtual void connectionControllerTransferFileFailed(PhoneConnectionController* hub) {
        connectionControllerStopTransferFile(hub);
    }
    virtual void connectionController_receiveVoiceRecognizeProgress(PhoneConnectionController*, double) {}
    virtual void connectionController_receiveVoiceRecognizeFiles(PhoneConnectionController*,
                                                                 const ReceivedVoiceFiles&) {}
    virtual void requestSendExceptionInConnectionController(PhoneConnectionController*) {}
};

// The signature listener of the hub; every operation is optional.
class PhoneConnectionControllerSignatureDelegate {
public:
    virtual ~PhoneConnectionControllerSignatureDelegate() = default;

    virtual void connectionController_receiveStrokesPointArray(PhoneConnectionController*,
                                                               const std::vector<protocol::StrokePoint>&) {}
    virtual void connectionControllerRequestCleanStrokesData(PhoneConnectionController*) {}
    // The colour is invalid when the phone sent none.
    virtual void connectionController_receiveStrokesPenStyle_penType_penWidth(PhoneConnectionController*,
                                                                              const QColor& /*penColor*/,
                                                                              int64_t /*penType*/,
                                                                              int64_t /*penWidth*/) {}
    virtual void connectionController_receiveDrawsAreaSize(PhoneConnectionController*, QSizeF) {}
    virtual void connectionController_receiveCloudSharesLink_withCloudType(PhoneConnectionController*,
                                                                           const QString& /*link*/,
                                                                           int64_t /*cloudType*/) {}
    virtual void connectionController_receiveQXCommandTextStyle_textRect_textString(PhoneConnectionController*,
                                                                                    int64_t /*textStyle*/, QRectF,
                                                                                    const QString&) {}
};

}  // namespace skl::phonelink
