#pragma once

#include <QStringView>
#include <Qt>

namespace vistrelo::window {

// What a key does to the channel list, whichever of the window's controls or the picture
// has the focus.
enum class KeyAction {
    None,             // not ours: the key goes on to the focused control
    PlayPrevious,     // Up: the channel before the one playing, in the list as shown
    PlayNext,         // Down: the channel after it
    PageUp,           // Page Up: the list up by seven rows, as the wheel does
    PageDown,         // Page Down: the list down by seven rows
    Digit,            // 0 to 9: one more digit of a channel number
    PlayNumber,       // Enter after digits: play the channel of the number typed
    CancelNumber,     // Esc after digits: forget them
    PlayFocused,      // Enter: play the channel button that has the focus
    PlayFirstListed,  // Enter in the search field: play the first channel it lists
    PlayBefore,       // Backspace: the channel played before this one
    OpenSearch,       // Ctrl+F
    SearchWithLetter, // a letter typed in the catalogue column starts a search with it
    EndSearch,        // Esc in the search field
};

// Where the key was typed, and what is pending.
struct KeyPlace {
    bool searchField = false;      // the search field has the focus
    bool catalogueColumn = false;  // a control of the catalogue column has it (the search field too)
    bool numberPending = false;    // digits have been typed and not yet played
};

// The action of a key press. `text` is what the key types (for letters); the keypad's
// digits, arrows and Enter count as the main keys.
KeyAction keyAction(int key, Qt::KeyboardModifiers modifiers, QStringView text, KeyPlace place);

// The digit a key types, or -1.
int digitOf(int key);

}  // namespace vistrelo::window
