/*
 * Routes messages from the phone, arriving through the dongle or over TCP, to the delegates and to
 * the Wi-Fi and voice-file flows. Each package is parsed into a model, filtered by rules that
 * depend on its link, checked against the work state and handed to the one handler of its
 * category. Handlers keep the phone's names and the Bluetooth flag, from which the connection
 * state is worked out on request. The two flows report back through callbacks given to them in the
 * constructor.
 */
#include "phonelink/phone_connection_controller.h"

#include <mutex>

#include "foundation/helpers/localized.h"
#include "phonelink/phonelink_log.h"
#include "phonelink/phonelink_text.h"
#include "phonelink/protocol/protocol_message_data_factory.h"

using namespace skl::foundation;

namespace skl::phonelink {

using namespace protocol;

namespace {

// Categories from this number up are subject to the busy check: 27 is routed in any work state, 28
// can be refused.
constexpr uint64_t kFirstFileCategory = 28;

QString Localized(const char* key) {
    return QXLocalization::localized(QLatin1String(key));
}

// Tells a missing part from an empty one. "Pixel;" splits into "Pixel" and an empty text, so index
// 1 gives an empty string and index 2 gives no value.
std::optional<QString> Part(const QStringList& parts, qsizetype index) {
    if (index < parts.size()) return parts[index];
    return std::nullopt;
}

// The refusal code for a busy work state (3 recognising, 4 editing a result,
// 5 preferences open, 6 speech tool missing); 0 when not busy.
int64_t BusyErrorCode(uint64_t workState) {
    // State 6 shares its code with state 3, so the phone cannot tell them apart; the difference is
    // made on this side, in refuseWhileBusy. The caller takes 0 as leave to go on.
    switch (workState) {
        case 3: return static_cast<int64_t>(StatusNotificationErrorCode::ErrorRecognizing);
        case 4: return static_cast<int64_t>(StatusNotificationErrorCode::ErrorEditingResult);
        case 5: return static_cast<int64_t>(StatusNotificationErrorCode::ErrorPreferenceWindowOpen);
        case 6: return static_cast<int64_t>(StatusNotificationErrorCode::ErrorRecognizing);
        default: return 0;
    }
}

// The connection's name and the phone's, apart: "Connected over Bluetooth: Pixel"
// (a text that ends in its own separator keeps it).
QString WithDeviceName(const QString& connection, const QString& device) {
    if (device.isEmpty()) return connection;
    // The emptiness test must come first, since back() needs at least one character. "Connected"
    // and "Pixel" give "Connected: Pixel", while "Connected:" and "Pixel" give "Connected:Pixel".
    if (connection.isEmpty() || connection.back().isSpace() || connection.back() == QLatin1Char(':'))
        return connection + device;
    return connection + QStringLiteral(": ") + device;
}

}  // namespace

// The callbacks capture this and look up the delegate and the members when they are called, so a
// delegate may be set or changed later. For the same reason none of them may run before
// construction has finished.
PhoneConnectionController::PhoneConnectionController(SKLSocketConnectionController& facade, uint16_t serverPort,
                                                     PhoneLinkPreferences preferences, QObject* parent)
    : QObject(parent),
      m_tcpLink(facade, serverPort),
      m_wifiLink(m_tcpLink, {[this] {
                                 if (m_delegate) m_delegate->connectionControllerStateChanged(this);
                             },
                             [this] { m_voiceFileTransfer.stopWaitingForRetry(); }}),
      m_voiceFileTransfer([this](const protocol::ByteData& bytes) { m_tcpLink.sendOnServerConnection(bytes); },
                          std::move(preferences),
                          {[this] { return currentWorkState(); },
                           [this](const QString& name) {
                               if (m_delegate) m_delegate->connectionController_startTransferFileWithName(this, name);
                           },
                           [this] {
                               if (m_delegate) m_delegate->connectionControllerStopTransferFile(this);
                           },
                           [this](double progress) {
                               if (m_delegate)
                                   m_delegate->connectionController_receiveVoiceRecognizeProgress(this, progress);
                           },
                           [this](const ReceivedVoiceFiles& files) {
                               if (m_delegate) m_delegate->connectionController_receiveVoiceRecognizeFiles(this, files);
                           },
                           [this] { voiceFileTransferFailed(); },
                           {}}) {
    // Registration waits for the constructor body, when the members the callbacks reach have been
    // built. Both links report to the same package handler, which tells them apart by their kind;
    // the TCP link also reports its connections opening and closing.
    m_dongleLink.setLinkDelegate(this);
    m_tcpLink.setLinkDelegate(this);
    m_tcpLink.setConnectionDelegate(this);
}

PhoneConnectionController::~PhoneConnectionController() {
    // The links are detached first, so that nothing they do while being torn down calls into a
    // half-destroyed controller.
    m_dongleLink.setLinkDelegate(nullptr);
    m_tcpLink.setLinkDelegate(nullptr);
    m_tcpLink.setConnectionDelegate(nullptr);
}

PhoneConnectionController& PhoneConnectionController::sharedInstance(PhoneLinkPreferences preferences) {
    // The preferences of the very first call are the ones that count, and later ones are ignored.
    // The shared helpers below call this without any, so the call with the real preferences has to
    // come before them. The object is never deleted.
    static std::once_flag once;
    static PhoneConnectionController* shared = nullptr;
    std::call_once(once, [&preferences] {
        shared = new PhoneConnectionController(SKLSocketConnectionController::sharedInstance(), kPhonePort,
                                               std::move(preferences));
    });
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
    // Only work state 2, a transfer under way, is cancelled. Without a delegate the state reads 0
    // and the call does nothing.
    if (hub.currentWorkState() == 2) hub.cancelCurrentFileTransferFlow();
}

// ---- state -------------------------------------------------------------

ConnectionState PhoneConnectionController::connectionState() const {
    // The order of the tests is the order of precedence. A missing dongle hides everything else, a
    // version mismatch hides both connections, and Bluetooth hides Wi-Fi: with both connected the
    // answer is BluetoothConnected.
    if (!m_isBLEDongleConnected) return ConnectionState::NoDongle;
    if (m_isProtocolVersionMismatch) return ConnectionState::ProtocolVersionMismatch;
    if (m_isBluetoothConnected) return ConnectionState::BluetoothConnected;
    if (m_wifiLink.isWifiConnected()) return ConnectionState::WifiConnected;
    return ConnectionState::DongleWithoutPhone;
}

QString PhoneConnectionController::connectionStateString() const {
    switch (connectionState()) {
        case ConnectionState::BluetoothConnected:
            return WithDeviceName(Localized("MLS_BluetoothConnected"), m_currentDeviceName.value_or(QString()));
        case ConnectionState::WifiConnected:
            return WithDeviceName(Localized("MLS_WifiConnected"), m_currentDeviceName.value_or(QString()));
        case ConnectionState::ProtocolVersionMismatch:
            return Localized("MLS_BluetoothConnected") + QStringLiteral(" (Protocol Version Mismatch)");
        // A missing dongle and a dongle without a phone share this text; callers that need the
        // difference must ask connectionState.
        default: return Localized("MLS_NoConnected");
    }
}

QColor PhoneConnectionController::connectionStateStringColor() const {
    switch (connectionState()) {
        case ConnectionState::BluetoothConnected: return QColor(0, 122, 255);  // system blue
        case ConnectionState::WifiConnected: return QColor(52, 199, 89);       // system green
        // A version mismatch is red too, although its text begins like that of a Bluetooth
        // connection.
        default: return QColor(255, 59, 48);                                   // system red
    }
}

QString PhoneConnectionController::connectedWirelessSSID() const {
    const std::optional<QString>& ssid = m_wifiLink.currentConnectedWirelessSSID();
    if (!ssid) return QString();
    // Both values go in with a single arg call, which replaces the markers in one pass, so a
    // network name that itself contains "%1" or "%2" is left as it is.
    return QStringLiteral("%1:%2").arg(Localized("MLS_WifiConnected_Router"), *ssid);
}

QString PhoneConnectionController::connectedDeviceString() const {
    QString text;
    // The rows point at the members instead of copying them, and their order is the order of the
    // text. A value that was never received is skipped along with its label, while an empty one
    // still prints its label and a blank line.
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
    // Without a delegate the state is 0, which BusyErrorCode treats as not busy, so file messages
    // are let through.
    return m_delegate ? m_delegate->connectionControllerRequestCurrentWorkState(this) : 0;
}

// Puts the values back to "not received", which removes them from connectedDeviceString and from
// the state text. The connection flags are left to the callers.
void PhoneConnectionController::forgetPhoneNames() {
    m_currentAppName.reset();
    m_currentAppVersion.reset();
    m_currentDeviceName.reset();
    m_currentDeviceVersion.reset();
    m_currentPlatformName.reset();
}

// ---- the router --------------------------------------------------------

void PhoneConnectionController::phoneLink_devicePlugInOut(PhoneLink&, bool pluggedIn) {
    // The flag changes before either callback, so a delegate that asks for the state from inside
    // one gets the new answer. The state-changed call comes last, when the names of an unplugged
    // phone are already gone.
    m_isBLEDongleConnected = pluggedIn;
    if (m_delegate) m_delegate->connectionController_receiveDevicePluginOut(this, pluggedIn);
    if (!pluggedIn) forgetPhoneNames();
    if (m_delegate) m_delegate->connectionControllerStateChanged(this);
}

void PhoneConnectionController::phoneLink_didReceivePackage(PhoneLink& link, ByteView package) {
    const bool dongle = link.kind() == PhoneLink::Kind::Dongle;
    const char* operation = dongle ? "receiveDataFromBLE:dataSize:" : "receiveDataFromTCPIP:dataSize:";
    PackageProblem problem = PackageProblem::None;
    const std::optional<SKLProtocolModel> model = SKLProtocolDataModelFactory::modelWithByteData(package, &problem);
    // A package that cannot be parsed is logged and dropped; no reply goes to the phone and no
    // state changes.
    if (!model) {
        LogError(operation, "%s package of %zu bytes dropped: %s", dongle ? "dongle" : "TCP", package.size(),
                 DescribePackageProblem(problem));
        return;
    }
    const SKLProtocolDataHeader& header = BaseModel(*model).header();
    if (dongle) {
        // Only dongle packages are checked for the protocol version.
        LogLine(kLogInfo, "%s Current Skylatch Protocol Version:%ld", operation, static_cast<long>(kProtocolVersion));
        LogLine(kLogInfo, "%s Receive Message Skylatch Protocol Version:%ld", operation,
                static_cast<long>(header.protocolVersion()));
        // False means that the delegate has taken charge of the mismatch, so this package goes no
        // further.
        if (!checkProtocolVersion(header.protocolVersion())) return;
    } else {
        // Only the long-form messages travel over TCP; the others come through the dongle.
        const uint64_t category = header.category();
        if (!IsLongFormCategory(category)) {
            LogError(operation, "category %llu refused over TCP (%zu bytes)", static_cast<unsigned long long>(category),
                     package.size());
            return;
        }
        // File segments are left out of the log, where a long recording would otherwise add a line
        // for every segment.
        if (category != CategoryValue(SKLProtocolCategory::FileTransfer))
            LogLine(kLogInfo, "%s Current Data Category:%llu, %zu bytes", operation,
                    static_cast<unsigned long long>(category), package.size());
    }
    generateCommandFromProtocolModel(*model);
}

bool PhoneConnectionController::checkProtocolVersion(int64_t version) {
    if (version != kProtocolVersion) {
        // A message version above ours means that this side is behind: with kProtocolVersion at n,
        // n + 1 asks for a computer update and n - 1 for a mobile one.
        const bool computerOld = version > kProtocolVersion;
        LogLine(kLogInfo, computerOld ? "receiveDataFromBLE:dataSize: Computer Version Is Old , Request Update Computer"
                                      : "receiveDataFromBLE:dataSize: Mobile Version Is Old , Request Update Mobile");
        // Set before the delegate is told, so that connectionState already answers
        // ProtocolVersionMismatch inside the callback.
        m_isProtocolVersionMismatch = true;
        if (m_delegate) {
            m_delegate->connectionControllerStateChanged(this);
            const bool handled = computerOld ? m_delegate->connectionControllerRequestUpdateComputerApp(this)
                                             : m_delegate->connectionControllerRequestUpdateMobileApp(this);
            // The flag stays set only if the delegate handles the update request. Otherwise
            // control falls through, the flag is cleared and the message is processed as if the
            // versions agreed.
            if (handled) return false;
        }
    }
    m_isProtocolVersionMismatch = false;
    return true;
}

bool PhoneConnectionController::refuseWhileBusy(uint64_t category) {
    if (category < kFirstFileCategory) return false;
    // Read once, so that the code sent to the phone and the test for state 6 rest on the same
    // answer even if the delegate's state moves on.
    const uint64_t workState = currentWorkState();
    const int64_t code = BusyErrorCode(workState);
    if (!code) return false;
    if (workState == 6 && m_delegate) m_delegate->requestSendExceptionInConnectionController(this);
    // The refusal goes out on the TCP server connection, whichever link brought the message.
    // Returning true then makes the caller drop the message.
    sendStatusNotificationOfErrorCode(code);
    return true;
}

void PhoneConnectionController::sendStatusNotificationOfErrorCode(int64_t code) {
    m_tcpLink.sendOnServerConnection(SKLProtocolMessageDataFactory::messageDataWithStatusNotification_content(
        static_cast<uint64_t>(StatusNotificationSubject::ErrorCode), code));
}

// ---- the routes --------------------------------------------------------

// A category, the model the parser reads it with, and the one handler that
// takes it. The model is checked against the parser's choice when the table
// is compiled, and against the message's own alternative when it is routed.
struct PhoneConnectionController::Route {
    SKLProtocolCategory category;
    // A plain function pointer, so a handler in the table can be a lambda only if it captures
    // nothing.
    void (*handle)(PhoneConnectionController&, const SKLProtocolModel&);
};

namespace {

template <SKLProtocolCategory C, class Model, auto Handler>
constexpr auto On() {
    // A row that names the wrong model for its category fails to compile here. The member function
    // is a template argument rather than a capture, which lets the lambda below convert to the
    // pointer type held by Route.
    static_assert(ModelIndexForCategory(CategoryValue(C), 0) == ModelIndexOf<Model>(),
                  "the parser reads this category with another model");
    return [](PhoneConnectionController& hub, const SKLProtocolModel& model) {
        if (const Model* m = std::get_if<Model>(&model)) {
            (hub.*Handler)(*m);
        } else {
            LogError("generateCommandFromProtocolModel:", "model does not match its category %llu",
                     static_cast<unsigned long long>(CategoryValue(C)));
        }
    };
}

}  // namespace

const PhoneConnectionController::Route* PhoneConnectionController::routeFor(uint64_t category) {
    using C = SKLProtocolCategory;
    using PC = PhoneConnectionController;
    // A category appears in one row only, so the order of rows does not matter, and a new category
    // needs a row here to reach its handler. Stroke does without On because its messages come as
    // one of several models, which receiveStroke sorts out. The table is static, so the returned
    // pointers stay valid.
    static const Route kRoutes[] = {
        {C::ApplicationInfo, On<C::ApplicationInfo, SKLProtocolStringDataModel, &PC::receiveApplicationInfo>()},
        {C::DeviceInfo, On<C::DeviceInfo, SKLProtocolStringDataModel, &PC::receiveDeviceInfo>()},
        {C::LanguageCommand, On<C::LanguageCommand, SKLProtocolCommandDataModel, &PC::receiveLanguageCommand>()},
        {C::Text, On<C::Text, SKLProtocolStringDataModel, &PC::receiveText>()},
        {C::DebugRequest, On<C::DebugRequest, SKLProtocolDataModel, &PC::receiveDebugRequest>()},
        {C::ConnectStatus, On<C::ConnectStatus, SKLProtocolDataModel, &PC::receiveConnectStatus>()},
        {C::MediaCommand, On<C::MediaCommand, SKLProtocolCommandDataModel, &PC::receiveMediaCommand>()},
        {C::LaserPoint, On<C::LaserPoint, SKLProtocolPointDataModel, &PC::receiveLaserPoint>()},
        {C::PresentScreenSize, On<C::PresentScreenSize, SKLProtocolSizeDataModel, &PC::receivePresentScreenSize>()},
        {C::AppMode, On<C::AppMode, SKLProtocolCommandDataModel, &PC::receiveAppMode>()},
        {C::Stroke, [](PC& hub, const SKLProtocolModel& model) { hub.receiveStroke(model); }},
        {C::CloudShareLink, On<C::CloudShareLink, SKLProtocolStringDataModel, &PC::receiveCloudShareLink>()},
        {C::SignTime, On<C::SignTime, SKLProtocolSignTimeDataModel, &PC::receiveSignTime>()},
        {C::InitConnect, On<C::InitConnect, SKLProtocolInitConnectDataModel, &PC::receiveInitConnect>()},
        {C::StatusNotification,
         On<C::StatusNotification, SKLProtocolStatusNotificationDataModel, &PC::receiveStatusNotification>()},
        {C::RequestToSend, On<C::RequestToSend, SKLProtocolRequestToSendDataModel, &PC::receiveRequestToSend>()},
        {C::FileInfo, On<C::FileInfo, SKLProtocolFileInfoDataModel, &PC::receiveFileInfo>()},
        {C::FileTransfer, On<C::FileTransfer, SKLProtocolFileTransferDataModel, &PC::receiveFileTransfer>()},
    };
    for (const Route& route : kRoutes)
        if (CategoryValue(route.category) == category) return &route;
    return nullptr;  // the plain string and unknown categories reach no one
}

void PhoneConnectionController::generateCommandFromProtocolModel(const SKLProtocolModel& model) {
    const uint64_t category = BaseModel(model).header().category();
    // The busy check comes before the look-up, so a refused message never touches a handler. It
    // looks at the number alone: while busy, even a category without a route is answered with a
    // refusal if it is 28 or above.
    if (refuseWhileBusy(category)) return;
    if (const Route* route = routeFor(category)) route->handle(*this, model);
}

// ---- the handlers ------------------------------------------------------

void PhoneConnectionController::receiveApplicationInfo(const SKLProtocolStringDataModel& model) {
    const QString info = FromUtf8(model.receivedString());
    // "Notes;2.1" gives the name "Notes" and the version "2.1"; without a semicolon the version
    // has no value. The delegate gets the whole text, unsplit.
    const QStringList parts = info.split(QLatin1Char(';'));
    m_currentAppName = Part(parts, 0);
    m_currentAppVersion = Part(parts, 1);
    if (m_delegate) m_delegate->connectionController_receiveApplicationInfo(this, info);
}

void PhoneConnectionController::receiveDeviceInfo(const SKLProtocolStringDataModel& model) {
    const QString info = FromUtf8(model.receivedString());
    const QStringList parts = info.split(QLatin1Char(';'));
    // The parts are name, system version and platform, in that order: "Pixel;14;Android" fills all
    // three. Parts the text lacks lose the value of an earlier message instead of keeping it.
    m_currentDeviceName = Part(parts, 0);
    m_currentDeviceVersion = Part(parts, 1);
    m_currentPlatformName = Part(parts, 2);
    // Device information counts as proof of a Bluetooth connection, so no separate connect status
    // is needed to set the flag.
    m_isBluetoothConnected = true;
    if (m_delegate) m_delegate->connectionController_receiveDeviceInfo(this, info);
}

void PhoneConnectionController::receiveLanguageCommand(const SKLProtocolCommandDataModel& model) {
    if (m_delegate)
        m_delegate->connectionController_receiveLanguageCommandWithLanguageID(this,
                                                                              static_cast<uint64_t>(model.command()));
}

void PhoneConnectionController::receiveText(const SKLProtocolStringDataModel& model) {
    if (m_delegate) m_delegate->connectionController_receiveText(this, FromUtf8(model.receivedString()));
}

void PhoneConnectionController::receiveDebugRequest(const SKLProtocolDataModel&) {
    if (m_delegate) m_delegate->connectionControllerReceiveDebugRequest(this);
}

void PhoneConnectionController::receiveConnectStatus(const SKLProtocolDataModel& model) {
    LogLine(kLogInfo, "generateCommandFromProtocolModel: TestConnect");
    // The data encoding field carries the status here: 0 means that the phone has gone, and any
    // other value that it is connected. Losing the phone also clears its names, before the
    // delegate hears of the change.
    if (model.header().dataEncoding() != 0) {
        m_isBluetoothConnected = true;
    } else {
        m_isBluetoothConnected = false;
        forgetPhoneNames();
    }
    if (m_delegate) m_delegate->connectionControllerStateChanged(this);
    // The pointer is tested again because the delegate may have removed itself during the call
    // above.
    if (m_delegate) m_delegate->connectionControllerReceiveTestConnect(this);
}

void PhoneConnectionController::receiveMediaCommand(const SKLProtocolCommandDataModel& model) {
    if (m_delegate) m_delegate->connectionController_receiveMediaCommand(this, static_cast<uint64_t>(model.command()));
}

void PhoneConnectionController::receiveLaserPoint(const SKLProtocolPointDataModel& model) {
    const ProtocolPoint p = model.point();
    if (m_delegate) m_delegate->connectionController_requestSetPoint(this, QPointF(p.x, p.y));
}

void PhoneConnectionController::receivePresentScreenSize(const SKLProtocolSizeDataModel& model) {
    const ProtocolSize s = model.size();
    // The size is handed on as received; its arrival is itself the request to switch the
    // presentation mode.
    if (m_delegate) m_delegate->connectionController_requestSwitchPresentMode(this, QSizeF(s.width, s.height));
}

void PhoneConnectionController::receiveAppMode(const SKLProtocolCommandDataModel& model) {
    if (m_delegate) m_delegate->connectionController_receiveAppModeChange(this, static_cast<uint64_t>(model.command()));
}

// A stroke message: its data encoding chose the model (points, clear, pen,
// drawing area); a points model of any other encoding reaches no one.
void PhoneConnectionController::receiveStroke(const SKLProtocolModel& model) {
    PhoneConnectionControllerSignatureDelegate* s = m_signatureDelegate;
    // Without a signature delegate strokes are dropped rather than kept for one that is set later.
    if (!s) return;
    struct Visitor {
        PhoneConnectionController* hub;
        PhoneConnectionControllerSignatureDelegate* s;
        void operator()(const SKLProtocolStrokePointDataModel& m) const {
            if (m.header().dataEncoding() == 0) s->connectionController_receiveStrokesPointArray(hub, m.strokePoints());
        }
        void operator()(const SKLProtocolPenStyleDataModel& pen) const {
            // Stays an invalid QColor when the message has no colour, which the receiver can tell
            // with isValid().
            QColor color;
            if (pen.penColor()) {
                const ProtocolColor c = *pen.penColor();
                // The channels are fractions with 1.0 as full strength, so 1, 0, 0, 1 is opaque
                // red.
                color = QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                                         static_cast<float>(c.blue), static_cast<float>(c.alpha));
            }
            s->connectionController_receiveStrokesPenStyle_penType_penWidth(hub, color, pen.penType(), pen.penWidth());
        }
        void operator()(const SKLProtocolSizeDataModel& m) const {
            const ProtocolSize size = m.size();
            s->connectionController_receiveDrawsAreaSize(hub, QSizeF(size.width, size.height));
        }
        void operator()(const SKLProtocolDataModel& m) const {
            // Encoding 1 is the request to clear the strokes; a plain model with another encoding
            // is ignored.
            if (m.header().dataEncoding() == 1) s->connectionControllerRequestCleanStrokesData(hub);
        }
    };
    std::visit(
        [visitor = Visitor{this, s}](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            // std::visit needs a call that compiles for every alternative of the variant,
            // including those that are no strokes. The test compares exact types, so another model
            // falls through to nothing instead of being converted to fit one of the visitor's
            // overloads.
            if constexpr (std::is_same_v<M, SKLProtocolStrokePointDataModel> ||
                          std::is_same_v<M, SKLProtocolPenStyleDataModel> ||
                          std::is_same_v<M, SKLProtocolSizeDataModel> || std::is_same_v<M, SKLProtocolDataModel>)
                visitor(m);
        },
        model);
}

void PhoneConnectionController::receiveCloudShareLink(const SKLProtocolStringDataModel& model) {
    // The data encoding field is passed on as the cloud type.
    if (m_signatureDelegate)
        m_signatureDelegate->connectionController_receiveCloudSharesLink_withCloudType(
            this, FromUtf8(model.receivedString()), model.header().dataEncoding());
}

void PhoneConnectionController::receiveSignTime(const SKLProtocolSignTimeDataModel& stamp) {
    if (!m_signatureDelegate) return;
    const ProtocolRect r = stamp.signTimeTextRect();
    m_signatureDelegate->connectionController_receiveQXCommandTextStyle_textRect_textString(
        this, static_cast<int64_t>(stamp.textStyle()), QRectF(r.x, r.y, r.width, r.height),
        FromUtf8(stamp.dateString()));
}

void PhoneConnectionController::receiveInitConnect(const SKLProtocolInitConnectDataModel& join) {
    LogLine(kLogInfo, "generateCommandFromProtocolModel: InitialConnect");
    // The flow is begun first and the join comes last. By the time joining lets the phone open its
    // connection, the Wi-Fi link is in the right flow and the phone's address is known to the TCP
    // link.
    m_wifiLink.beginInitConnectFlow();
    // The phone announced its address over the dongle: it may connect to the server.
    m_tcpLink.rememberKnownPhoneAddress(FromUtf8(TrimControlCharacters(join.sourceIP())));
    connectToWiftAfterInitConnectWithConnectDataModel(join);
}

// ---- the flows ---------------------------------------------------------

void PhoneConnectionController::connectToWiftAfterInitConnectWithConnectDataModel(
    const SKLProtocolInitConnectDataModel& model) {
    m_wifiLink.connectToWiftAfterInitConnectWithConnectDataModel(model);
}

void PhoneConnectionController::receiveStatusNotification(const SKLProtocolStatusNotificationDataModel& model) {
    m_wifiLink.receiveStatusNotification(model);
}

void PhoneConnectionController::receiveRequestToSend(const SKLProtocolRequestToSendDataModel& model) {
    // The handlers for the request, the file information and the segments keep nothing themselves;
    // what has to last from one message to the next is held by m_voiceFileTransfer.
    m_voiceFileTransfer.receiveRequestToSend(model);
}

void PhoneConnectionController::receiveFileInfo(const SKLProtocolFileInfoDataModel& model) {
    m_voiceFileTransfer.receiveFileInfo(model);
}

void PhoneConnectionController::receiveFileTransfer(const SKLProtocolFileTransferDataModel& model) {
    m_voiceFileTransfer.receiveFileTransfer(model);
}

void PhoneConnectionController::tcpLink_serverConnectionOpened(const QString& clientIP) {
    // Kept after the connection closes, so that a later cancel or failure can still call the phone
    // back at this address.
    m_currrenctConnectedClientIP = clientIP;
    serverConnectionOpened(clientIP);
}

void PhoneConnectionController::serverConnectionOpened(const QString&) {
    m_voiceFileTransfer.serverConnectionOpened();
    m_wifiLink.serverConnectionOpened();
}

void PhoneConnectionController::serverConnectionClosed() {
    // Only the file transfer hears of the server connection closing; the Wi-Fi link is not told,
    // and the stored address stays.
    m_voiceFileTransfer.serverConnectionClosed();
}

void PhoneConnectionController::serverConnectionReadBytes(int64_t count) {
    m_voiceFileTransfer.serverConnectionReadBytes(count);
}

void PhoneConnectionController::clientConnectionOpened() {
    // The client connection is the one this side opens with connectToPhone. Its events go to the
    // Wi-Fi link alone, which holds the flow the connection was opened for.
    m_wifiLink.clientConnectionOpened();
}

void PhoneConnectionController::clientConnectionClosed() {
    m_wifiLink.clientConnectionClosed();
}

void PhoneConnectionController::cancelCurrentFileTransferFlow() {
    // The cancel flow is begun before the phone is called, so the Wi-Fi link already knows what
    // the connection is for when clientConnectionOpened arrives.
    m_wifiLink.beginCancelTransferFlow();
    m_voiceFileTransfer.cancel();
    // With no address stored there is no phone to call, and the cancel takes effect on this side
    // only.
    if (!m_currrenctConnectedClientIP.isEmpty()) m_tcpLink.connectToPhone(m_currrenctConnectedClientIP);
}

// The note could not be written: the phone is told the way a cancel tells it
// (the protocol has no failure reply for a segment), then the page.
void PhoneConnectionController::voiceFileTransferFailed() {
    // The steps match a cancel except that m_voiceFileTransfer is not cancelled: this method runs
    // as that object's own failure callback. The delegate is told last, after the call to the
    // phone has been started.
    m_wifiLink.beginCancelTransferFlow();
    if (!m_currrenctConnectedClientIP.isEmpty()) m_tcpLink.connectToPhone(m_currrenctConnectedClientIP);
    if (m_delegate) m_delegate->connectionControllerTransferFileFailed(this);
}

void PhoneConnectionController::setLinkTimings(int initConnectLimitMs, int retryDelayMs, int waitForRetryMs) {
    // All three values are in milliseconds. The first two belong to the Wi-Fi link, the third to
    // the file transfer's wait for a dropped phone to return.
    m_wifiLink.setTimings(initConnectLimitMs, retryDelayMs);
    m_voiceFileTransfer.setWaitForRetryMs(waitForRetryMs);
}

}  // namespace skl::phonelink
