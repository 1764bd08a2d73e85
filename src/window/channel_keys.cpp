#include "window/channel_keys.h"

namespace vistrelo::window {

int digitOf(int key)
{
    return key >= Qt::Key_0 && key <= Qt::Key_9 ? key - Qt::Key_0 : -1;
}

KeyAction keyAction(int key, Qt::KeyboardModifiers modifiers, QStringView text, KeyPlace place)
{
    // Shift is part of what a letter types; Ctrl, Alt and Meta make another key of it.
    const Qt::KeyboardModifiers chord = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool plain = (modifiers & ~Qt::KeypadModifier) == Qt::NoModifier;

    if (key == Qt::Key_F && chord == Qt::ControlModifier && !(modifiers & Qt::ShiftModifier))
        return KeyAction::OpenSearch;
    if (!plain && !(chord == Qt::NoModifier && !text.isEmpty()))
        return KeyAction::None;

    switch (key) {
    case Qt::Key_Up:
        return plain ? KeyAction::PlayPrevious : KeyAction::None;
    case Qt::Key_Down:
        return plain ? KeyAction::PlayNext : KeyAction::None;
    case Qt::Key_PageUp:
        return plain ? KeyAction::PageUp : KeyAction::None;
    case Qt::Key_PageDown:
        return plain ? KeyAction::PageDown : KeyAction::None;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!plain)
            return KeyAction::None;
        if (place.numberPending)
            return KeyAction::PlayNumber;
        return place.searchField ? KeyAction::PlayFirstListed : KeyAction::PlayFocused;
    case Qt::Key_Backspace:
        // In the search field it edits the text.
        return plain && !place.searchField ? KeyAction::PlayBefore : KeyAction::None;
    case Qt::Key_Escape:
        if (!plain)
            return KeyAction::None;
        if (place.searchField)
            return KeyAction::EndSearch;
        return place.numberPending ? KeyAction::CancelNumber : KeyAction::None;
    default:
        break;
    }
    // Digits type into the search field; elsewhere they make a channel number. Some
    // keyboards (AZERTY) type them with Shift.
    if (digitOf(key) >= 0)
        return chord == Qt::NoModifier && !place.searchField ? KeyAction::Digit : KeyAction::None;
    if (place.catalogueColumn && !place.searchField && text.size() == 1 && text.front().isLetter())
        return KeyAction::SearchWithLetter;
    return KeyAction::None;
}

}  // namespace vistrelo::window
