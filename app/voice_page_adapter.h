/*
 * Lets the main window use the voice page through the VoiceInputPage interface, while the delegate
 * interface brings the page's events back. The adapter creates and deletes the page and the
 * preference tab. attach() has to be called before an event can reach the window.
 */
#pragma once

#include <QPointer>
#include <functional>

#include "app/app_pages.h"
#include "app/voice/voice_input_view_controller.h"

namespace skl::app {

class VoiceRecognitionController;
class VoiceInputDialogs;

// The voice-note subsystem's page and its two preference pages as the main
// window uses them; the page's reports go to the main window.
class VoicePageAdapter : public VoiceInputPage, public VoiceInputViewControllerDelegate {
public:
    // cancelTransfer stops the phone link's transfer (the hub's).
    VoicePageAdapter(VoiceRecognitionController& recognizer, VoiceInputDialogs& dialogs,
                     std::function<void()> cancelTransfer);
    ~VoicePageAdapter() override;

    // The window is not owned: it must outlive the adapter or be detached with a null pointer,
    // which silences the reports.
    void attach(MainWindowController* window) override { m_window = window; }
    // Null once the page has been deleted, for instance together with its parent widget.
    QWidget* view() override { return m_page; }
    bool isFFMpegInstalled() const override { return VoiceInputViewController::isFFMpegInstalled(); }
    void startFileTransferingFlowWithFileName(const QString& name) override;
    void stopFileTransferingFlow() override;
    void failFileTransferingFlow(const QString& reason) override;
    void updateVoiceFileProgress(double progress) override;
    void processVoiceFileWithPath_language(const QString& path, int64_t language) override;
    void requestInstallFFMpeg() override;
    QWidget* preferencePage() override { return m_preferencePage; }
    void loadSettingFromPreference() override;

    void voiceInputViewControllerStartVoiceRecognition(VoiceInputViewController*) override;
    void voiceInputViewControllerStartResultEditing(VoiceInputViewController*) override;
    void voiceInputViewControllerReset(VoiceInputViewController*) override;

    VoiceInputViewController* page() const { return m_page; }

private:
    MainWindowController* m_window = nullptr;
    // Guarded, because a Qt parent may delete these widgets before the adapter's destructor does.
    QPointer<VoiceInputViewController> m_page;
    QPointer<QWidget> m_preferencePage;
    // Children of m_preferencePage, freed with it and not to be deleted separately.
    class VoiceNotePreferenceViewController* m_notePreferences = nullptr;
    class VoiceInputPreferenceViewController* m_inputPreferences = nullptr;
};

}  // namespace skl::app
