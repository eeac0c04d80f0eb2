/*
 * Walks the window's accessibility tree depth first, so an element's name comes before those of
 * its children, and elements without a name are passed over while their children are still
 * visited.
 */
#include "support/AccessibleNames.h"

#include <QAccessible>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>

namespace tavrin::test {

std::string reachableNames(QQuickWindow& window) {
    QStringList names;
    const std::function<void(QAccessibleInterface&)> visit = [&](QAccessibleInterface& node) {
        for (int i = 0; i < node.childCount(); ++i) {
            QAccessibleInterface* child = node.child(i);
            // An invisible element is skipped along with everything beneath it, even children that
            // are not marked invisible themselves.
            if (child != nullptr && !child->state().invisible) {
                EXPECT_EQ(child->parent(), &node) << "a screen reader going up comes back where it came from";
                if (const QString name = child->text(QAccessible::Name); !name.isEmpty()) {
                    names.append(name);
                }
                visit(*child);
            }
        }
    };
    visit(*QAccessible::queryAccessibleInterface(&window));
    return names.join(QStringLiteral(", ")).toStdString();
}

} // namespace tavrin::test
