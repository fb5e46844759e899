#include "accessibilityevents.h"

#include <QAccessible>
#include <QWidget>

namespace {
AccessibilitySink g_sink = nullptr;

void Send(QAccessibleEvent *event)
{
    if (g_sink)
        g_sink(event);
    else
        QAccessible::updateAccessibility(event);
}
} // namespace

void SetAccessibilitySink(AccessibilitySink sink) { g_sink = sink; }

void NotifyTextChanged(QWidget *control, bool announce)
{
    QAccessibleEvent changed(control, QAccessible::NameChanged);
    Send(&changed);
    if (announce) {
        QAccessibleEvent alert(control, QAccessible::Alert);
        Send(&alert);
    }
}
