/*
 * Edits a line of UTF-8 text and shows it, its mask or the placeholder through one label. Setters
 * and edits change the stored state and then call updateLabel, which creates the label if needed
 * and refreshes it. A click attaches the field to the keyboard through s_attached, which all
 * fields share, so one at a time has the input. The delegate is asked before attaching, detaching
 * and editing, and can refuse by returning true; events follow once the change is made.
 */
#include "engine/ui/TextField.h"

#include "engine/ui/WidgetRenderers.h"

namespace engine {
namespace ui {

TextField* TextField::s_attached = nullptr;

namespace {
// Length in bytes of the UTF-8 sequence starting with this byte (1 for stray continuation bytes).
size_t utf8SequenceLength(unsigned char lead) {
    // The lead byte's high bits give the length: 0xC3 shifted right by 5 is 6, so two bytes.
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

size_t utf8Length(const std::string& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i += utf8SequenceLength(static_cast<unsigned char>(s[i])))
        ++n;
    return n;
}

// The first `count` characters of s.
std::string utf8Prefix(const std::string& s, size_t count) {
    size_t i = 0;
    for (size_t n = 0; n < count && i < s.size(); ++n)
        i += utf8SequenceLength(static_cast<unsigned char>(s[i]));
    // A sequence cut off at the end of the string can push i past the size, hence the limit.
    return s.substr(0, std::min(i, s.size()));
}

std::string utf8FirstChar(const std::string& s) {
    return utf8Prefix(s, 1);
}
}  // namespace

TextField* TextField::create() {
    return createAutoreleased<TextField>();
}

TextField* TextField::create(const std::string& placeholder, const std::string& fontName, float fontSize) {
    TextField* t = create();
    if (t) {
        t->setFontName(fontName);
        t->setFontSize(fontSize);
        t->setPlaceHolder(placeholder);
    }
    return t;
}

TextField::TextField() = default;

TextField::~TextField() {
    // s_attached does not own the field, so it must not outlive it.
    if (s_attached == this) s_attached = nullptr;
}

bool TextField::init() {
    if (!Widget::init()) return false;
    setTouchEnabled(true);
    updateLabel();
    return true;
}

void TextField::setString(const std::string& text) {
    m_text = text;
    updateLabel();
}

void TextField::setPlaceHolder(const std::string& text) {
    m_placeholder = text;
    updateLabel();
}

void TextField::setPlaceHolderColor(const Color3B& color) {
    m_placeholderColor = color;
    updateLabel();
}

void TextField::setTextColor(const Color3B& color) {
    m_textColor = color;
    updateLabel();
}

void TextField::setFontName(const std::string& name) {
    m_fontName = name;
    // The kind of label may change: build a new one.
    if (m_label) removeProtectedChild(m_label.get());
    m_label = nullptr;
    updateLabel();
}

void TextField::setFontSize(float size) {
    m_fontSize = size;
    if (m_label) removeProtectedChild(m_label.get());
    m_label = nullptr;
    updateLabel();
}

void TextField::setPasswordEnabled(bool enabled) {
    m_passwordEnabled = enabled;
    updateLabel();
}

void TextField::setPasswordStyleText(const std::string& text) {
    // An empty mask would make a password look like no text at all, so the old one stays.
    if (text.empty()) return;
    m_passwordStyle = utf8FirstChar(text);
    updateLabel();
}

size_t TextField::getStringLength() const {
    return utf8Length(m_text);
}

// The placeholder is shown unmasked even in password mode. The mask is repeated per character, not
// per byte.
std::string TextField::getStringForDisplay() const {
    if (m_text.empty()) return m_placeholder;
    if (!m_passwordEnabled) return m_text;
    std::string out;
    for (size_t i = 0, n = utf8Length(m_text); i < n; ++i)
        out += m_passwordStyle;
    return out;
}

void TextField::updateLabel() {
    if (!m_label) {
        m_label = makeTextLabel("", m_fontName, m_fontSize);
        // If no label could be made, the next call tries again.
        if (!m_label) return;
        m_label->setAnchorPoint(Vec2::ZERO);
        addProtectedChild(m_label.get());
    }
    m_label->setString(getStringForDisplay());
    m_label->setColor(m_text.empty() ? m_placeholderColor : m_textColor);
    m_label->updateDisplayedColor(m_displayedColor);
    // Calls the base version on purpose of size tracking: this class's setContentSize sets
    // m_customSize, which would stop the field from following its text.
    if (!m_customSize) Widget::setContentSize(m_label->getContentSize());
}

void TextField::setContentSize(const Size& size) {
    m_customSize = true;
    Widget::setContentSize(size);
}

void TextField::sendEvent(EventType type) {
    if (!m_eventCallback) return;
    RefPtr<TextField> keep(this);
    auto cb = m_eventCallback;
    cb(this, type);
}

// The field is held because the base handling may run listeners that release it before the
// keyboard is attached.
void TextField::releaseUpEvent() {
    RefPtr<TextField> keep(this);
    Widget::releaseUpEvent();
    attachWithIME();
}

bool TextField::attachWithIME() {
    if (s_attached == this) return false;
    RefPtr<TextField> keep(this);
    if (m_delegate && m_delegate->onTextFieldAttachWithIME(this)) return false;
    // The previous field detaches first, so its event comes before this field's ATTACH_WITH_IME.
    if (s_attached) s_attached->detachWithIME();
    s_attached = this;
    sendEvent(EventType::ATTACH_WITH_IME);
    return true;
}

bool TextField::detachWithIME() {
    if (s_attached != this) return false;
    RefPtr<TextField> keep(this);
    if (m_delegate && m_delegate->onTextFieldDetachWithIME(this)) return false;
    // Cleared before the event, so a listener can already attach another field.
    s_attached = nullptr;
    sendEvent(EventType::DETACH_WITH_IME);
    return true;
}

void TextField::onExit() {
    // A field that leaves the stage gives up the keyboard.
    if (s_attached == this) detachWithIME();
    // The delegate may have refused to detach, but a field off the stage must not stay attached.
    if (s_attached == this) s_attached = nullptr;
    Widget::onExit();
}

// Input ends at the first line break: "ab\ncd" inserts "ab", drops the rest and then detaches,
// even if the delegate refused the text.
void TextField::insertText(const std::string& utf8) {
    RefPtr<TextField> keep(this);
    std::string text = utf8;
    bool endsInput = false;
    auto nl = text.find('\n');
    if (nl != std::string::npos) {
        text = text.substr(0, nl);
        endsInput = true;
    }
    if (!text.empty()) {
        if (m_maxLengthEnabled) {
            size_t have = utf8Length(m_text);
            // With a limit of 5 and 3 characters present, 2 more fit. A limit of zero or less
            // leaves no room, and the test avoids unsigned underflow.
            size_t room = m_maxLength > 0 && size_t(m_maxLength) > have ? size_t(m_maxLength) - have : 0;
            text = utf8Prefix(text, room);
        }
        if (!text.empty() && !(m_delegate && m_delegate->onTextFieldInsertText(this, text))) {
            m_text += text;
            updateLabel();
            sendEvent(EventType::INSERT_TEXT);
        }
    }
    if (endsInput) detachWithIME();
}

void TextField::deleteBackward() {
    if (m_text.empty()) return;
    RefPtr<TextField> keep(this);
    size_t n = utf8Length(m_text);
    // Removes a whole character, however many bytes it has. m_text stays unchanged until the
    // delegate has agreed.
    std::string kept = utf8Prefix(m_text, n - 1);
    std::string removed = m_text.substr(kept.size());
    if (m_delegate && m_delegate->onTextFieldDeleteBackward(this, removed)) return;
    m_text = kept;
    updateLabel();
    sendEvent(EventType::DELETE_BACKWARD);
}

}  // namespace ui
}  // namespace engine
