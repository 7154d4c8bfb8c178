#pragma once

#include "engine/scene/Label.h"
#include "engine/ui/Widget.h"

namespace engine {
namespace ui {

class TextField;

// Hooks for a class that wants to follow a text field. Every hook does nothing by default; the bool hooks
// return true to refuse the step (attach, detach, insert, delete), false to let it happen.
class TextFieldDelegate {
  public:
    virtual ~TextFieldDelegate() = default;
    virtual bool onTextFieldAttachWithIME(TextField*) { return false; }
    virtual bool onTextFieldDetachWithIME(TextField*) { return false; }
    virtual bool onTextFieldInsertText(TextField*, const std::string&) { return false; }
    virtual bool onTextFieldDeleteBackward(TextField*, const std::string&) { return false; }
};

// A one-line text input. Touch-enabled from creation; a tap (click) attaches the keyboard. At most one field
// is attached in the process (getAttachedField()); the host routes typed UTF-8 text to it with
// insertText() and the delete key with deleteBackward(). A newline in typed text ends the input (the
// field detaches). In password mode each character shows as the style text ("*" by default). The maximum
// length, counted in characters, is kept but limits input only while max-length is enabled (off by
// default). Setting the text in code is never limited and sends no event. The content size follows the
// shown text (the placeholder while empty) until a size is set explicitly.
class TextField : public Widget {
  public:
    enum class EventType { ATTACH_WITH_IME, DETACH_WITH_IME, INSERT_TEXT, DELETE_BACKWARD };
    using EventCallback = std::function<void(Ref*, EventType)>;

    static TextField* create();
    static TextField* create(const std::string& placeholder, const std::string& fontName, float fontSize);
    TextField();
    ~TextField() override;
    bool init() override;
    const char* getTypeName() const override { return "TextField"; }

    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return m_placeholder; }
    void setPlaceHolderColor(const Color3B& color);
    void setTextColor(const Color3B& color);
    // A system font name or a ".ttf" file.
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return m_fontName; }
    void setFontSize(float size);
    float getFontSize() const { return m_fontSize; }

    void setPasswordEnabled(bool enabled);
    bool isPasswordEnabled() const { return m_passwordEnabled; }
    // Only the first character of the text is used; empty is ignored.
    void setPasswordStyleText(const std::string& text);
    const std::string& getPasswordStyleText() const { return m_passwordStyle; }
    void setMaxLengthEnabled(bool enabled) { m_maxLengthEnabled = enabled; }
    bool isMaxLengthEnabled() const { return m_maxLengthEnabled; }
    void setMaxLength(int length) { m_maxLength = length; }
    int getMaxLength() const { return m_maxLength; }

    // The text as shown: the placeholder when empty, the style text per character in password mode.
    std::string getStringForDisplay() const;
    size_t getStringLength() const;

    void addEventListener(EventCallback callback) { m_eventCallback = std::move(callback); }
    void setDelegate(TextFieldDelegate* delegate) { m_delegate = delegate; }
    TextFieldDelegate* getDelegate() const { return m_delegate; }

    // Keyboard. attachWithIME detaches any other field first; both return whether the field changed state.
    bool attachWithIME();
    bool detachWithIME();
    bool isAttachedWithIME() const { return s_attached == this; }
    static TextField* getAttachedField() { return s_attached; }
    // Typed input for the attached field (the host calls these on getAttachedField()).
    void insertText(const std::string& utf8);
    void deleteBackward();

    void onExit() override;
    // An explicit size is kept from then on (the touch area stays as laid out).
    void setContentSize(const Size& size) override;
    Label* getRenderer() const { return m_label.get(); }

  protected:
    void releaseUpEvent() override;
    void sendEvent(EventType type);
    void updateLabel();

    std::string m_text;
    std::string m_placeholder;
    std::string m_fontName = "arial";
    float m_fontSize = 20;
    Color3B m_textColor = Color3B::WHITE;
    Color3B m_placeholderColor = Color3B::GRAY;
    bool m_passwordEnabled = false;
    std::string m_passwordStyle = "*";
    bool m_maxLengthEnabled = false;
    int m_maxLength = 10;
    EventCallback m_eventCallback;
    TextFieldDelegate* m_delegate = nullptr;
    RefPtr<Label> m_label;
    bool m_customSize = false;

    static TextField* s_attached;
};

}  // namespace ui
}  // namespace engine
