#include "accessibility.h"

#include "controls.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {
class ControlAccessible : public QAccessibleWidget {
public:
    ControlAccessible(QWidget *w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            if (!widget()->accessibleName().isEmpty())
                return widget()->accessibleName();
            if (auto *label = qobject_cast<TLabel *>(widget()))
                return QString(label->Caption())
                    .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        auto *c = TControl::FromWidget(widget());
        return c && c->OnClick ? QStringList{pressAction()} : QStringList{};
    }

    void doAction(const QString &action) override
    {
        auto *c = TControl::FromWidget(widget());
        if (action == pressAction() && c && c->OnClick && c->Visible())
            c->OnClick(widget());
    }
};

QAccessibleInterface *Factory(const QString &, QObject *o)
{
    auto *w = qobject_cast<QWidget *>(o);
    if (auto *label = qobject_cast<TLabel *>(w))
        return new ControlAccessible(w, label->Announces ? QAccessible::StatusBar
                                                         : QAccessible::StaticText);
    if (auto *img = qobject_cast<TImage *>(w))
        return new ControlAccessible(w, img->OnClick ? QAccessible::Button : QAccessible::Graphic);
    auto *c = w ? TControl::FromWidget(w) : nullptr;
    if (c && c->AccessibleRole() != QAccessible::NoRole)
        return new ControlAccessible(w, c->AccessibleRole());
    return nullptr;
}
} // namespace

void InstallAccessibility()
{
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(&Factory);
        installed = true;
    }
}
