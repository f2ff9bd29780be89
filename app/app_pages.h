#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

namespace skl::app {

// The main window's view of the voice input page. The voice-note subsystem
// provides the page; until it is part of the build a placeholder stands in.
class MainWindowController;

class VoiceInputPage {
public:
    virtual ~VoiceInputPage() = default;
    // The main window that listens to the page.
    virtual void attach(MainWindowController*) {}
    virtual QWidget* view() = 0;
    virtual bool isFFMpegInstalled() const = 0;
    virtual void startFileTransferingFlowWithFileName(const QString& name) = 0;
    virtual void stopFileTransferingFlow() = 0;
    // The phone's note could not be saved: stopped, and the user told why
    // (the path and the system's reason).
    virtual void failFileTransferingFlow(const QString& /*reason*/) { stopFileTransferingFlow(); }
    virtual void updateVoiceFileProgress(double progress) = 0;
    virtual void processVoiceFileWithPath_language(const QString& path, int64_t language) = 0;
    virtual void requestInstallFFMpeg() = 0;
    // Its preference page (none: a placeholder tab) and the page's reload.
    virtual QWidget* preferencePage() { return nullptr; }
    virtual void loadSettingFromPreference() {}
};

// The main window's view of the translation page, provided by the
// translation subsystem; a placeholder stands in until then.
class TranslationPage {
public:
    virtual ~TranslationPage() = default;
    virtual void attach(MainWindowController*) {}
    virtual QWidget* view() = 0;
    virtual void refreshLanguageButtonState() = 0;
    // The phone's language becomes the translation's "from" language
    // ("MLS_" name), stored at once.
    virtual void setFromLanguageAndSave(const QString& language) = 0;
    virtual QWidget* preferencePage() { return nullptr; }
    virtual void saveTranslationLanguagePreference() {}
    virtual void loadTranslationLanguagePreference() {}
    virtual void loadSettingFromPreference() {}
};

// Stand-ins that show that the page is not part of this build.
class PlaceholderPageView : public QLabel {
public:
    explicit PlaceholderPageView(const QString& text) : QLabel(text) {
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
    }
};

class PlaceholderVoiceInputPage : public VoiceInputPage {
public:
    explicit PlaceholderVoiceInputPage(const QString& text) : m_view(new PlaceholderPageView(text)) {}
    ~PlaceholderVoiceInputPage() override { delete m_view.data(); }
    QWidget* view() override { return m_view; }
    bool isFFMpegInstalled() const override { return true; }
    void startFileTransferingFlowWithFileName(const QString& name) override { lastEvent = "start " + name; }
    void stopFileTransferingFlow() override { lastEvent = QStringLiteral("stop"); }
    void updateVoiceFileProgress(double) override {}
    void processVoiceFileWithPath_language(const QString&, int64_t) override {}
    void requestInstallFFMpeg() override {}
    QString lastEvent;

private:
    QPointer<QWidget> m_view;
};

class PlaceholderTranslationPage : public TranslationPage {
public:
    explicit PlaceholderTranslationPage(const QString& text) : m_view(new PlaceholderPageView(text)) {}
    ~PlaceholderTranslationPage() override { delete m_view.data(); }
    QWidget* view() override { return m_view; }
    void refreshLanguageButtonState() override {}
    void setFromLanguageAndSave(const QString& language) override { fromLanguage = language; }
    QString fromLanguage;

private:
    QPointer<QWidget> m_view;
};

}  // namespace skl::app
