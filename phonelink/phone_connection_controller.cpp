#include "phone_connection_controller.h"

#include <mutex>

#include "foundation/helpers/localized.h"
#include "phonelink/protocol/protocol_command_data_model.h"
#include "phonelink/protocol/protocol_data_model_factory.h"
#include "phonelink/protocol/protocol_file_data_models.h"
#include "phonelink/protocol/protocol_geometry_data_models.h"
#include "phonelink/protocol/protocol_init_connect_data_model.h"
#include "phonelink/protocol/protocol_message_data_factory.h"
#include "phonelink/protocol/protocol_pen_style_data_model.h"
#include "phonelink/protocol/protocol_sign_time_data_model.h"
#include "phonelink/protocol/protocol_status_notification_data_model.h"
#include "phonelink/protocol/protocol_string_data_model.h"
#include "phonelink_log.h"

namespace skl::phonelink {

using namespace protocol;

namespace {

constexpr uint64_t kFirstTcpCategory = 26;
constexpr uint64_t kFirstFileCategory = 28;

QString Localized(const char* key) {
    return QXLocalization::localized(QLatin1String(key));
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<QString> Part(const QStringList& parts, qsizetype index) {
    if (index < parts.size()) return parts[index];
    return std::nullopt;
}

// The refusal code for a busy work state (3 recognising, 4 editing a result,
// 5 preferences open, 6 speech tool missing); 0 when not busy.
int64_t BusyErrorCode(uint64_t workState) {
    switch (workState) {
        case 3: return static_cast<int64_t>(StatusNotificationErrorCode::ErrorRecognizing);
        case 4: return static_cast<int64_t>(StatusNotificationErrorCode::ErrorEditingResult);
        case 5: return static_cast<int64_t>(StatusNotificationErrorCode::ErrorPreferenceWindowOpen);
        case 6: return static_cast<int64_t>(StatusNotificationErrorCode::ErrorRecognizing);
        default: return 0;
    }
}

}  // namespace

PhoneConnectionController::PhoneConnectionController(SKLSocketConnectionController& facade, uint16_t serverPort,
                                                     QObject* parent)
    : QObject(parent), m_facade(facade) {
    m_facade.setDelegate(this);
    m_facade.setServerPeerFilter([this](const QHostAddress& peer) { return isKnownPhoneAddress(peer); });
    m_facade.createServerWithPort(serverPort);
}

PhoneConnectionController::~PhoneConnectionController() {
    m_facade.setDelegate(nullptr);
    m_facade.setServerPeerFilter({});
}

PhoneConnectionController& PhoneConnectionController::sharedInstance() {
    static std::once_flag once;
    static PhoneConnectionController* shared = nullptr;
    std::call_once(once,
                   [] { shared = new PhoneConnectionController(SKLSocketConnectionController::sharedInstance()); });
    return *shared;
}

void PhoneConnectionController::sharedSetDelegate(PhoneConnectionControllerDelegate* d) {
    sharedInstance().setDelegate(d);
}
void PhoneConnectionController::sharedSetSignatureDelegate(PhoneConnectionControllerSignatureDelegate* d) {
    sharedInstance().setSignatureDelegate(d);
}
ConnectionState PhoneConnectionController::sharedConnectionState() {
    return sharedInstance().connectionState();
}
QString PhoneConnectionController::sharedConnectionStateString() {
    return sharedInstance().connectionStateString();
}
QColor PhoneConnectionController::sharedConnectionStateStringColor() {
    return sharedInstance().connectionStateStringColor();
}
QString PhoneConnectionController::sharedConnectedDeviceString() {
    return sharedInstance().connectedDeviceString();
}
QString PhoneConnectionController::sharedConnectedWirelessSSID() {
    return sharedInstance().connectedWirelessSSID();
}
void PhoneConnectionController::sharedCancelCurrentFileTransferFlow() {
    PhoneConnectionController& hub = sharedInstance();
    if (hub.currentWorkState() == 2) hub.cancelCurrentFileTransferFlow();
}

// ---- state -------------------------------------------------------------

ConnectionState PhoneConnectionController::connectionState() const {
    if (!m_isBLEDongleConnected) return ConnectionState::NoDongle;
    if (m_isProtocolVersionMismatch) return ConnectionState::ProtocolVersionMismatch;
    if (m_isBluetoothConnected) return ConnectionState::BluetoothConnected;
    if (m_isWifiConnected) return ConnectionState::WifiConnected;
    return ConnectionState::DongleWithoutPhone;
}

QString PhoneConnectionController::connectionStateString() const {
    switch (connectionState()) {
        case ConnectionState::BluetoothConnected:
            return Localized("MLS_BluetoothConnected") + m_currentDeviceName.value_or(QString());
        case ConnectionState::WifiConnected:
            return Localized("MLS_WifiConnected") + m_currentDeviceName.value_or(QString());
        case ConnectionState::ProtocolVersionMismatch:
            return Localized("MLS_BluetoothConnected") + QStringLiteral("(Protocol Version Mismatch)");
        default: return Localized("MLS_NoConnected");
    }
}

QColor PhoneConnectionController::connectionStateStringColor() const {
    switch (connectionState()) {
        case ConnectionState::BluetoothConnected: return QColor(0, 122, 255);  // system blue
        case ConnectionState::WifiConnected: return QColor(52, 199, 89);       // system green
        default: return QColor(255, 59, 48);                                   // system red
    }
}

QString PhoneConnectionController::connectedWirelessSSID() const {
    if (!m_currentConnectedWirelessSSID) return QString();
    return QStringLiteral("%1:%2").arg(Localized("MLS_WifiConnected_Router"), *m_currentConnectedWirelessSSID);
}

QString PhoneConnectionController::connectedDeviceString() const {
    QString text;
    const std::pair<const char*, const std::optional<QString>*> rows[] = {
        {"[Phone]\n", &m_currentDeviceName},      {"[Version]\n", &m_currentDeviceVersion},
        {"[Platform]\n", &m_currentPlatformName}, {"[AppName]\n", &m_currentAppName},
        {"[AppVersion]\n", &m_currentAppVersion},
    };
    for (const auto& [label, value] : rows)
        if (*value) text += QLatin1String(label) + **value + QLatin1Char('\n');
    return text;
}

uint64_t PhoneConnectionController::currentWorkState() {
    return m_delegate ? m_delegate->connectionControllerRequestCurrentWorkState(this) : 0;
}

void PhoneConnectionController::forgetPhoneNames() {
    m_currentAppName.reset();
    m_currentAppVersion.reset();
    m_currentDeviceName.reset();
    m_currentDeviceVersion.reset();
    m_currentPlatformName.reset();
}

// ---- the dongle path ---------------------------------------------------

void PhoneConnectionController::rawDataReceive_length(const uint8_t* bytes, int32_t length) {
    if (!bytes || length < 1) return;  // not even a report ID
    receiveDataFromBLE_dataSize(bytes + 1, length - 1);
}

bool PhoneConnectionController::checkFillInBuffer_dataSize(const uint8_t* bytes, int64_t size) {
    return DonglePackageAssembler::checkFillInBuffer(ByteView(bytes, size > 0 ? static_cast<size_t>(size) : 0));
}

uint64_t PhoneConnectionController::checkTerminate_dataSize(const uint8_t* bytes, int64_t size) {
    return m_assembler.checkTerminate(ByteView(bytes, size > 0 ? static_cast<size_t>(size) : 0));
}

void PhoneConnectionController::receiveDataFromBLE_dataSize(const uint8_t* bytes, int64_t size) {
    if (!bytes || size <= 0) return;
    DonglePackageAssembler::Result result = m_assembler.receiveDataFromBLE(ByteView(bytes, static_cast<size_t>(size)));
    if (result.dropped)
        LogError("receiveDataFromBLE:dataSize:", "dongle package over %zu bytes dropped",
                 DonglePackageAssembler::kMaxPackageLength);
    if (!result.package) return;

    PackageProblem problem = PackageProblem::None;
    std::unique_ptr<SKLProtocolDataModel> model =
        SKLProtocolDataModelFactory::dataModelWithByteData(*result.package, &problem);
    if (!model) {
        // The assembler has already let go of the bytes: a bad package cannot glue itself to the next.
        LogError("receiveDataFromBLE:dataSize:", "dongle package of %zu bytes dropped: %s", result.package->size(),
                 DescribePackageProblem(problem));
        return;
    }
    LogLine(kLogInfo, "receiveDataFromBLE:dataSize: Current Skylatch Protocol Version:%ld",
            static_cast<long>(kProtocolVersion));
    LogLine(kLogInfo, "receiveDataFromBLE:dataSize: Receive Message Skylatch Protocol Version:%ld",
            static_cast<long>(model->header().protocolVersion()));
    checkVersionAndDispatch(*model);
}

void PhoneConnectionController::checkVersionAndDispatch(const SKLProtocolDataModel& model) {
    const int64_t version = model.header().protocolVersion();
    if (version != kProtocolVersion) {
        const bool computerOld = version > kProtocolVersion;
        LogLine(kLogInfo, computerOld ? "receiveDataFromBLE:dataSize: Computer Version Is Old , Request Update Computer"
                                      : "receiveDataFromBLE:dataSize: Mobile Version Is Old , Request Update Mobile");
        m_isProtocolVersionMismatch = true;
        m_assembler.clear();
        if (m_delegate) {
            m_delegate->connectionControllerStateChanged(this);
            const bool handled = computerOld ? m_delegate->connectionControllerRequestUpdateComputerApp(this)
                                             : m_delegate->connectionControllerRequestUpdateMobileApp(this);
            if (handled) return;
        }
    }
    m_isProtocolVersionMismatch = false;
    generateCommandFromProtocolModel(model);
    m_assembler.clear();
}

void PhoneConnectionController::devicePlugInOut(bool pluggedIn) {
    m_isBLEDongleConnected = pluggedIn;
    if (m_delegate) m_delegate->connectionController_receiveDevicePluginOut(this, pluggedIn);
    if (!pluggedIn) forgetPhoneNames();
    if (m_delegate) m_delegate->connectionControllerStateChanged(this);
}

// ---- the TCP path ------------------------------------------------------

void PhoneConnectionController::receiveDataFromTCPIP_dataSize(const uint8_t* bytes, int64_t size) {
    const ByteView package(bytes, bytes && size > 0 ? static_cast<size_t>(size) : 0);
    PackageProblem problem = PackageProblem::None;
    std::unique_ptr<SKLProtocolDataModel> model = SKLProtocolDataModelFactory::dataModelWithByteData(package, &problem);
    if (!model) {
        LogError("receiveDataFromTCPIP:dataSize:", "package of %zu bytes dropped: %s", package.size(),
                 DescribePackageProblem(problem));
        return;
    }
    const uint64_t category = model->header().category();
    if (category < kFirstTcpCategory) {
        // Only the long-form messages travel over TCP; the others come through the dongle.
        LogError("receiveDataFromTCPIP:dataSize:", "category %llu refused over TCP (%zu bytes)",
                 static_cast<unsigned long long>(category), package.size());
        return;
    }
    if (category != CategoryValue(SKLProtocolCategory::FileTransfer))
        LogLine(kLogInfo, "receiveDataFromTCPIP:dataSize: Current Data Category:%llu, %zu bytes",
                static_cast<unsigned long long>(category), package.size());
    generateCommandFromProtocolModel(*model);
}

template <class F>
void PhoneConnectionController::post(F work) {
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void PhoneConnectionController::socketConnectionController_didServerReceiveData(SKLSocketConnectionController*,
                                                                                const ByteData& package) {
    post([this, package] { receiveDataFromTCPIP_dataSize(package.data(), static_cast<int64_t>(package.size())); });
}

void PhoneConnectionController::socketConnectionController_didClientReceiveData(SKLSocketConnectionController*,
                                                                                const ByteData& package) {
    post([this, package] { receiveDataFromTCPIP_dataSize(package.data(), static_cast<int64_t>(package.size())); });
}

void PhoneConnectionController::socketConnectionController_didReceiveConnectionFromClientIP(
    SKLSocketConnectionController*, const QString& ip) {
    post([this, ip] {
        LogLine(kLogInfo, "socketConnectionController:didReceiveConnectionFromClientIP: Receive Connection From IP:%s",
                qPrintable(ip));
        m_currrenctConnectedClientIP = ip;
        serverConnectionOpened(ip);
    });
}

void PhoneConnectionController::socketConnectionControllerDidCloseConnectedFromClient(SKLSocketConnectionController*) {
    post([this] { serverConnectionClosed(); });
}

void PhoneConnectionController::socketConnectionController_didServerReadBytes(SKLSocketConnectionController*,
                                                                              int64_t count) {
    post([this, count] { serverConnectionReadBytes(count); });
}

void PhoneConnectionController::socketConnectionControllerConnectToServerSuccess(SKLSocketConnectionController*) {
    post([this] { clientConnectionOpened(); });
}

void PhoneConnectionController::socketConnectionControllerDidCloseConnectedFromServer(SKLSocketConnectionController*) {
    post([this] { clientConnectionClosed(); });
}

// ---- the known phone ---------------------------------------------------

void PhoneConnectionController::rememberKnownPhoneAddress(const QString& address) {
    const QHostAddress parsed(address.trimmed());
    if (parsed.isNull()) return;
    QMutexLocker lock(&m_knownLock);
    for (const QHostAddress& known : m_knownPhoneAddresses)
        if (known.isEqual(parsed, QHostAddress::ConvertV4MappedToIPv4)) return;
    m_knownPhoneAddresses.append(parsed);
}

bool PhoneConnectionController::isKnownPhoneAddress(const QHostAddress& address) const {
    QMutexLocker lock(&m_knownLock);
    for (const QHostAddress& known : m_knownPhoneAddresses)
        if (known.isEqual(address, QHostAddress::ConvertV4MappedToIPv4)) return true;
    return false;
}

void PhoneConnectionController::connectToPhone(const QString& address, uint16_t port) {
    rememberKnownPhoneAddress(address);
    m_facade.connectServerOfIP_port(address, port);
}

void PhoneConnectionController::sendStatusNotificationOfErrorCode(int64_t code) {
    m_facade.sendDataToCurrentConnectedClient(SKLProtocolMessageDataFactory::messageDataWithStatusNotification_content(
        static_cast<uint64_t>(StatusNotificationSubject::ErrorCode), code));
}

// ---- dispatch ----------------------------------------------------------

bool PhoneConnectionController::refuseWhileBusy(uint64_t category) {
    if (category < kFirstFileCategory) return false;
    const uint64_t workState = currentWorkState();
    const int64_t code = BusyErrorCode(workState);
    if (!code) return false;
    if (workState == 6 && m_delegate) m_delegate->requestSendExceptionInConnectionController(this);
    sendStatusNotificationOfErrorCode(code);
    return true;
}

void PhoneConnectionController::generateCommandFromProtocolModel(const SKLProtocolDataModel& model) {
    const uint64_t category = model.header().category();
    // Every cast below relies on the model being of its category's class.
    if (!SKLProtocolDataModelFactory::modelMatchesItsCategory(model)) {
        LogError("generateCommandFromProtocolModel:", "model does not match its category %llu",
                 static_cast<unsigned long long>(category));
        return;
    }
    if (refuseWhileBusy(category)) return;

    auto text = [&model] { return FromUtf8(static_cast<const SKLProtocolStringDataModel&>(model).receivedString()); };
    auto command = [&model] {
        return static_cast<uint64_t>(static_cast<const SKLProtocolCommandDataModel&>(model).command());
    };
    PhoneConnectionControllerDelegate* d = m_delegate;

    switch (static_cast<SKLProtocolCategory>(category)) {
        case SKLProtocolCategory::ApplicationInfo: {
            const QString info = text();
            const QStringList parts = info.split(QLatin1Char(';'));
            m_currentAppName = Part(parts, 0);
            m_currentAppVersion = Part(parts, 1);
            if (d) d->connectionController_receiveApplicationInfo(this, info);
            break;
        }
        case SKLProtocolCategory::DeviceInfo: {
            const QString info = text();
            const QStringList parts = info.split(QLatin1Char(';'));
            m_currentDeviceName = Part(parts, 0);
            m_currentDeviceVersion = Part(parts, 1);
            m_currentPlatformName = Part(parts, 2);
            m_isBluetoothConnected = true;
            if (d) d->connectionController_receiveDeviceInfo(this, info);
            break;
        }
        case SKLProtocolCategory::LanguageCommand:
            if (d) d->connectionController_receiveLanguageCommandWithLanguageID(this, command());
            break;
        case SKLProtocolCategory::Text:
            if (d) d->connectionController_receiveText(this, text());
            break;
        case SKLProtocolCategory::DebugRequest:
            if (d) d->connectionControllerReceiveDebugRequest(this);
            break;
        case SKLProtocolCategory::ConnectStatus:
            LogLine(kLogInfo, "generateCommandFromProtocolModel: TestConnect");
            if (model.header().dataEncoding() != 0) {
                m_isBluetoothConnected = true;
            } else {
                m_isBluetoothConnected = false;
                forgetPhoneNames();
            }
            if (d) d->connectionControllerStateChanged(this);
            if (d) d->connectionControllerReceiveTestConnect(this);
            break;
        case SKLProtocolCategory::MediaCommand:
            if (d) d->connectionController_receiveMediaCommand(this, command());
            break;
        case SKLProtocolCategory::LaserPoint:
            if (d) {
                const ProtocolPoint p = static_cast<const SKLProtocolPointDataModel&>(model).point();
                d->connectionController_requestSetPoint(this, QPointF(p.x, p.y));
            }
            break;
        case SKLProtocolCategory::PresentScreenSize:
            if (d) {
                const ProtocolSize s = static_cast<const SKLProtocolSizeDataModel&>(model).size();
                d->connectionController_requestSwitchPresentMode(this, QSizeF(s.width, s.height));
            }
            break;
        case SKLProtocolCategory::AppMode:
            if (d) d->connectionController_receiveAppModeChange(this, command());
            break;
        case SKLProtocolCategory::Stroke: dispatchStroke(model); break;
        case SKLProtocolCategory::CloudShareLink:
            if (m_signatureDelegate)
                m_signatureDelegate->connectionController_receiveCloudSharesLink_withCloudType(
                    this, text(), model.header().dataEncoding());
            break;
        case SKLProtocolCategory::SignTime:
            if (m_signatureDelegate) {
                const auto& stamp = static_cast<const SKLProtocolSignTimeDataModel&>(model);
                const ProtocolRect r = stamp.signTimeTextRect();
                m_signatureDelegate->connectionController_receiveQXCommandTextStyle_textRect_textString(
                    this, static_cast<int64_t>(stamp.textStyle()), QRectF(r.x, r.y, r.width, r.height),
                    FromUtf8(stamp.dateString()));
            }
            break;
        case SKLProtocolCategory::InitConnect: {
            LogLine(kLogInfo, "generateCommandFromProtocolModel: InitialConnect");
            const auto& join = static_cast<const SKLProtocolInitConnectDataModel&>(model);
            m_isInInitConnectFlow = true;
            // The phone announced its address over the dongle: it may connect to the server.
            rememberKnownPhoneAddress(FromUtf8(TrimControlCharacters(join.sourceIP())));
            connectToWiftAfterInitConnectWithConnectDataModel(join);
            break;
        }
        case SKLProtocolCategory::StatusNotification:
            receiveStatusNotification(static_cast<const SKLProtocolStatusNotificationDataModel&>(model));
            break;
        case SKLProtocolCategory::RequestToSend:
            receiveRequestToSend(static_cast<const SKLProtocolRequestToSendDataModel&>(model));
            break;
        case SKLProtocolCategory::FileInfo:
            receiveFileInfo(static_cast<const SKLProtocolFileInfoDataModel&>(model));
            break;
        case SKLProtocolCategory::FileTransfer:
            receiveFileTransfer(static_cast<const SKLProtocolFileTransferDataModel&>(model));
            break;
        default: break;
    }
}

void PhoneConnectionController::dispatchStroke(const SKLProtocolDataModel& model) {
    PhoneConnectionControllerSignatureDelegate* s = m_signatureDelegate;
    if (!s) return;
    switch (model.header().dataEncoding()) {
        case 0:
            s->connectionController_receiveStrokesPointArray(
                this, static_cast<const SKLProtocolStrokePointDataModel&>(model).strokePoints());
            break;
        case 1: s->connectionControllerRequestCleanStrokesData(this); break;
        case 2: {
            const auto& pen = static_cast<const SKLProtocolPenStyleDataModel&>(model);
            QColor color;
            if (pen.penColor()) {
                const ProtocolColor c = *pen.penColor();
                color = QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                                         static_cast<float>(c.blue), static_cast<float>(c.alpha));
            }
            s->connectionController_receiveStrokesPenStyle_penType_penWidth(this, color, pen.penType(), pen.penWidth());
            break;
        }
        case 3: {
            const ProtocolSize size = static_cast<const SKLProtocolSizeDataModel&>(model).size();
            s->connectionController_receiveDrawsAreaSize(this, QSizeF(size.width, size.height));
            break;
        }
        default: break;
    }
}

}  // namespace skl::phonelink
