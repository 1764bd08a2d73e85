/*
 * Keeps the option buttons of one container window in a QObject child of that container, as a list
 * of guarded pointers. of() looks for the group among the container's direct children and ensure()
 * creates it when there is none. leave() removes a member and deletes the group once the list is
 * empty, so callers must call ensure() again before the next join().
 */
#include "buttons/option_group.h"

#include "buttons/lumo_buttons_h.h"

#include <QWidget>

namespace vistrelo::buttons {

OptionGroup::OptionGroup(QWidget* container) : QObject(container)
{
    setObjectName(QStringLiteral("lumo_OptGroup"));
}

OptionGroup* OptionGroup::of(QWidget* container)
{
    return container ? container->findChild<OptionGroup*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

OptionGroup* OptionGroup::ensure(QWidget* container)
{
    if (!container)
        return nullptr;
    OptionGroup* group = of(container);
    return group ? group : new OptionGroup(container);
}

lumoButtons_H* OptionGroup::at(int slot) const
{
    // Slots are 1-based, so slot 1 reads members_[0]. A slot whose button was destroyed stays in
    // the list but reads as nullptr through QPointer.
    return slot >= 1 && slot <= members_.size() ? members_[slot - 1].data() : nullptr;
}

int OptionGroup::slotOf(const lumoButtons_H* button) const
{
    for (int i = 0; i < members_.size(); ++i) {
        if (members_[i] == button)
            return i + 1;
    }
    // 0 means the button is not a member, because real slots start at 1.
    return 0;
}

void OptionGroup::join(lumoButtons_H* button)
{
    members_.append(button);
}

void OptionGroup::leave(const lumoButtons_H* button)
{
    const int slot = slotOf(button);
    if (slot == 0)
        return;
    members_.removeAt(slot - 1);
    if (members_.isEmpty())
        delete this;  // the container keeps no empty group

}

}  // namespace vistrelo::buttons
