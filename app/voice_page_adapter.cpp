/*
 * Passes calls between the main window, the phone link and the voice page. Transfer calls go
 * inward through QMetaObject::invokeMethod, which runs them on the page's thread whatever thread
 * they came from. The page's own reports go outward by direct call to the window given to
 * attach(), and are dropped while there is none.
 */
#include "app/voice_page_adapter.h"

#include <QMetaObject>
#include <QVBoxLayout>

#include "app/main_window_controller.h"
#include "app/voice/voice_preference_pages.h"

namespace skl::app {

VoicePageAdapter::VoicePageAdapter(VoiceRecognitionController& recognizer, VoiceInputDialogs& dialogs,
                                   std::function<void()> cancelTransfer)
    : m_page(new VoiceInputViewController(recognizer, dialogs)) {
    m_page->setDelegate(this);
    m_page->setCancelTransfer(std::move(cancelTransfer));
    // One tab for both voice pages.
    m_preferencePage = new QWidget;
    auto* column = new QVBoxLayout(m_preferencePage);
    m_notePreferences = new VoiceNotePreferenceViewController;
    m_inputPreferences = new VoiceInputPreferenceViewController;
    // Adding a widget to the layout makes the tab its parent, so deleting the tab frees both
    // preference pages.
    column->addWidget(m_notePreferences);
    column->addWidget(m_inputPreferences);
}

// A Qt parent may have deleted either widget already; its QPointer is then null and the delete
// does nothing.
VoicePageAdapter::~VoicePageAdapter() {
    delete m_page.data();
    delete m_preferencePage.data();
}

// The phone link reports on its own thread for Wi-Fi packages; the page
// changes on the main thread.
void VoicePageAdapter::startFileTransferingFlowWithFileName(const QString& name) {
    QPointer<VoiceInputViewController> page = m_page;
    // Runs at once when called on the page's thread and is queued otherwise. A queued lambda
    // outlives this call, so it holds its own copies of the name and the guarded pointer.
    QMetaObject::invokeMethod(page, [page, name] {
        if (page) page->startFileTransferingFlowWithFileName(name);
    });
}

void VoicePageAdapter::stopFileTransferingFlow() {
    QPointer<VoiceInputViewController> page = m_page;
    QMetaObject::invokeMethod(page, [page] {
        if (page) page->stopFileTransferingFlow();
    });
}

void VoicePageAdapter::failFileTransferingFlow(const QString& reason) {
    QPointer<VoiceInputViewController> page = m_page;
    QMetaObject::invokeMethod(page, [page, reason] {
        if (page) page->failFileTransferingFlow(reason);
    });
}

// Queued calls from one thread keep their order, so progress cannot reach the page ahead of the
// start sent before it. A call made on the main thread runs directly and can overtake those still
// queued.
void VoicePageAdapter::updateVoiceFileProgress(double progress) {
    QPointer<VoiceInputViewController> page = m_page;
    QMetaObject::invokeMethod(page, [page, progress] {
        if (page) page->updateVoiceFileProgress(progress);
    });
}

void VoicePageAdapter::processVoiceFileWithPath_language(const QString& path, int64_t language) {
    QPointer<VoiceInputViewController> page = m_page;
    QMetaObject::invokeMethod(page, [page, path, language] {
        if (page) page->processVoiceFileWithPath_language(path, language);
    });
}

void VoicePageAdapter::requestInstallFFMpeg() {
    QPointer<VoiceInputViewController> page = m_page;
    QMetaObject::invokeMethod(page, [page] {
        if (page) page->requestInstallFFMpeg();
    });
}

// Not handed over like the transfer calls: call it on the main thread and while the preference tab
// exists, since both pages are plain pointers that are not cleared.
void VoicePageAdapter::loadSettingFromPreference() {
    m_notePreferences->loadSettingFromPreference();
    m_inputPreferences->loadSettingFromPreference();
}

void VoicePageAdapter::voiceInputViewControllerStartVoiceRecognition(VoiceInputViewController*) {
    if (m_window) m_window->voiceInputViewControllerStartVoiceRecognition();
}

void VoicePageAdapter::voiceInputViewControllerStartResultEditing(VoiceInputViewController*) {
    if (m_window) m_window->voiceInputViewControllerStartResultEditing();
}

void VoicePageAdapter::voiceInputViewControllerReset(VoiceInputViewController*) {
    if (m_window) m_window->voiceInputViewControllerReset();
}

}  // namespace skl::app
