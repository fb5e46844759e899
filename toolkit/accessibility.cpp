#include "accessibility.h"

#include "controls.h"
#include "textaccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <vector>

namespace {
// A caption as it reads: one line per line, and without the angle brackets that frame a
// button's caption on screen.
QString Readable(QString caption)
{
    caption.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (caption.size() >= 2 && caption.startsWith(QLatin1Char('<'))
        && caption.endsWith(QLatin1Char('>')))
        caption = caption.mid(1, caption.size() - 2);
    return caption;
}

// A container with no name of its own (the viewport panel) stands for nothing a reader needs:
// its children are read in its place.
bool IsTransparent(const QWidget *w)
{
    return !w->isWindow() && qobject_cast<const TWinControl *>(w) && w->accessibleName().isEmpty();
}

bool IsDecorative(const QWidget *w)
{
    const auto *c = TControl::FromWidget(const_cast<QWidget *>(w));
    return (c && c->Decorative()) || qobject_cast<const TFocusRing *>(w);
}

// The controls whose showing a reader is told of as they come into view and leave it.
bool ShowingReported(const QWidget *w)
{
    const auto *c = TControl::FromWidget(const_cast<QWidget *>(w));
    return c && !c->Decorative() && !w->isWindow() && !IsTransparent(w);
}

// The order a reader meets a container's children in: a frame's content where the frame was
// laid out, row by row and left to right within it (a keyword before its method's name); the
// rest in layout order. Controls that sit on one text row have their middles within half the
// lower one's height.
std::vector<QWidget *> ReadingOrder(const QWidget *container)
{
    struct Item {
        QWidget *w;
        int index;  // creation order
        int anchor; // where its group is read: its frame's creation order, or its own
    };
    std::vector<QWidget *> kids;
    for (QObject *o : container->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (w && !w->isWindow())
            kids.push_back(w);
    }
    std::vector<Item> items;
    for (int i = 0; i < int(kids.size()); ++i) {
        if (IsDecorative(kids[i]))
            continue;
        // The innermost frame that holds the control's middle.
        const QPoint middle = kids[i]->geometry().center();
        int anchor = i;
        qint64 smallest = -1;
        for (int f = 0; f < int(kids.size()); ++f) {
            const QRect frame = kids[f]->geometry();
            const qint64 area = qint64(frame.width()) * frame.height();
            if (qobject_cast<TBevel *>(kids[f]) && frame.contains(middle)
                && (smallest < 0 || area < smallest)) {
                smallest = area;
                anchor = f;
            }
        }
        items.push_back({kids[i], i, anchor});
    }
    const auto byTop = [](const Item &a, const Item &b) {
        if (a.anchor != b.anchor)
            return a.anchor < b.anchor;
        const QRect ra = a.w->geometry(), rb = b.w->geometry();
        return std::make_tuple(ra.top(), ra.left(), a.index)
               < std::make_tuple(rb.top(), rb.left(), b.index);
    };
    std::sort(items.begin(), items.end(), byTop);
    const auto sameRow = [](const QWidget *a, const QWidget *b) {
        const QRect ra = a->geometry(), rb = b->geometry();
        return 2 * std::abs(ra.center().y() - rb.center().y())
               <= std::min(ra.height(), rb.height());
    };
    std::vector<QWidget *> order;
    for (size_t start = 0; start < items.size();) {
        size_t end = start + 1;
        while (end < items.size() && items[end].anchor == items[start].anchor
               && sameRow(items[start].w, items[end].w))
            ++end;
        std::stable_sort(items.begin() + long(start), items.begin() + long(end),
                         [](const Item &a, const Item &b) { return a.w->x() < b.w->x(); });
        for (size_t i = start; i < end; ++i)
            order.push_back(items[i].w);
        start = end;
    }
    return order;
}

// How many children the container and the transparent containers in it have: the reading
// order is worked out again when that changes (while the layout is being built).
int ChildrenKey(const QWidget *container)
{
    int key = int(container->children().size());
    for (QObject *o : container->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (w && IsTransparent(w))
            key += ChildrenKey(w);
    }
    return key;
}

// The control's children as a reader meets them, with those of transparent containers in their
// place.
void ReadableChildren(const QWidget *container, std::vector<QWidget *> &out)
{
    for (QWidget *w : ReadingOrder(container)) {
        if (IsTransparent(w))
            ReadableChildren(w, out);
        else
            out.push_back(w);
    }
}

class ControlAccessible : public QAccessibleWidget {
public:
    ControlAccessible(QWidget *w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            if (auto *label = qobject_cast<TLabel *>(widget()))
                return Readable(label->Caption());
            if (auto *button = qobject_cast<TButton *>(widget()))
                return Readable(button->text());
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Far out on the workspace is not on screen, though the control is visible there.
        if (!s.invisible && !OnScreen(widget()))
            s.offscreen = true;
        if (auto *c = TControl::FromWidget(widget()); c && c->CheckedBy) {
            s.checkable = true;
            s.checked = *c->CheckedBy;
        }
        if (widget()->focusPolicy() & Qt::TabFocus)
            s.focusable = true;
        return s;
    }

    // Only the part that shows: a reader takes an object whose corner lies above and left of
    // the screen for one out of view, with all it holds (the workspace's corner is up to the
    // far end of the diagram away).
    QRect rect() const override
    {
        const QRect shown = ShownPart(widget());
        return shown.isEmpty() ? QAccessibleWidget::rect() : shown;
    }

    QAccessibleInterface *parent() const override
    {
        QWidget *p = widget()->parentWidget();
        while (p && IsTransparent(p))
            p = p->parentWidget();
        return p ? QAccessible::queryAccessibleInterface(p) : QAccessibleWidget::parent();
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (Pressable())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &action) override
    {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // A hidden control cannot be pressed, by a pointer or by assistive technology.
        if (!Pressable() || !widget()->isVisible())
            return;
        if (auto *button = qobject_cast<TButton *>(widget())) {
            TFocusScope scope(button);
            button->click();
        } else {
            TControl::FromWidget(widget())->Press();
        }
    }

private:
    // The containers' clicks (the bare workspace's) do nothing a reader needs.
    bool Pressable() const
    {
        if (qobject_cast<TButton *>(widget()))
            return true;
        if (qobject_cast<TWinControl *>(widget()))
            return false;
        auto *c = TControl::FromWidget(widget());
        return c && c->Pressable();
    }
};

// The window and the panels: their children in reading order, without the decorative pieces.
class ContainerAccessible : public ControlAccessible {
public:
    using ControlAccessible::ControlAccessible;

    int childCount() const override { return int(Children().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const std::vector<QWidget *> kids = Children();
        return index >= 0 && index < int(kids.size())
                   ? QAccessible::queryAccessibleInterface(kids[size_t(index)])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const std::vector<QWidget *> kids = Children();
        const auto it = std::find(kids.begin(), kids.end(), child ? child->object() : nullptr);
        return it == kids.end() ? -1 : int(it - kids.begin());
    }

private:
    // Worked out once for the children the container has, from the places they were laid out
    // at: the order stays put while the marker or a dragged class moves.
    std::vector<QWidget *> Children() const
    {
        const int count = ChildrenKey(widget());
        if (count != orderedCount_) {
            order_.clear();
            std::vector<QWidget *> kids;
            ReadableChildren(widget(), kids);
            order_.assign(kids.begin(), kids.end());
            orderedCount_ = count;
        }
        std::vector<QWidget *> kids;
        for (const QPointer<QWidget> &w : order_) {
            if (w)
                kids.push_back(w);
        }
        return kids;
    }
    mutable std::vector<QPointer<QWidget>> order_;
    mutable int orderedCount_ = -1;
};

QAccessibleInterface *Factory(const QString &, QObject *o)
{
    if (auto *announcer = qobject_cast<TAnnouncer *>(o))
        return new QAccessibleWidget(announcer, QAccessible::Notification);
    auto *w = qobject_cast<QWidget *>(o);
    auto *c = w ? TControl::FromWidget(w) : nullptr;
    if (!c)
        return nullptr;
    if (auto *label = qobject_cast<TLabel *>(w)) {
        if (label->Announces)
            return new ControlAccessible(w, QAccessible::StatusBar);
        // A caption the keyboard reaches and presses ("Reset;", which opens and closes the
        // code editor) does what a button does: read as a label, nothing said it can be pressed.
        const bool pressable = c->Pressable() && (w->focusPolicy() & Qt::TabFocus);
        return new ControlAccessible(w, pressable ? QAccessible::Button : QAccessible::StaticText);
    }
    if (qobject_cast<TImage *>(w)) {
        // A picture that switches between two states (the platform badge) is a toggle. Qt 6.4
        // has no toggle-button role, and a reader says nothing of a push button's checked
        // state: a check box is the role whose state Orca reads ("not checked", "checked").
        if (c->Pressable() && c->CheckedBy && (w->focusPolicy() & Qt::TabFocus))
            return new ControlAccessible(w, QAccessible::CheckBox);
        return new ControlAccessible(w,
                                     c->Pressable() ? QAccessible::Button : QAccessible::Graphic);
    }
    if (qobject_cast<TButton *>(w))
        return new ControlAccessible(w, QAccessible::Button);
    if (qobject_cast<TWinControl *>(w))
        return new ContainerAccessible(w, w->isWindow() ? QAccessible::Window : QAccessible::Pane);
    // The text boxes answer a reader through interfaces of their own, which check every offset
    // before asking the box.
    return NewTextBoxAccessible(w);
}
} // namespace

void InstallAccessibility()
{
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(&Factory);
        SetShowingReported(&ShowingReported);
        installed = true;
    }
}
