#include "accessibility.h"

#include "atspiguard.h"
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

// A diagram group's frame: named by its caption, read as a grouping of what it holds.
bool IsGroup(const QWidget *w)
{
    return qobject_cast<const TBevel *>(w) && !w->accessibleName().isEmpty();
}

bool IsDecorative(const QWidget *w)
{
    if (IsGroup(w))
        return false;
    const auto *c = TControl::FromWidget(const_cast<QWidget *>(w));
    return (c && c->Decorative()) || qobject_cast<const TFocusRing *>(w);
}
} // namespace

QWidget *GroupOf(const QWidget *control)
{
    const QWidget *parent = control->parentWidget();
    if (!parent || control->isWindow() || IsGroup(control) || IsDecorative(control))
        return nullptr;
    const QRect r = control->geometry();
    const auto *label = qobject_cast<const TLabel *>(control);
    QWidget *group = nullptr;
    qint64 smallest = -1;
    for (QObject *o : parent->children()) {
        auto *frame = qobject_cast<QWidget *>(o);
        if (!frame || !IsGroup(frame))
            continue;
        const QRect f = frame->geometry();
        // Its caption sits just above the frame.
        const bool caption = label && label->Caption() == frame->accessibleName()
                             && r.bottom() >= f.top() - 24 && r.bottom() <= f.top() + 4
                             && r.left() >= f.left() - 8 && r.left() <= f.right();
        const qint64 area = qint64(f.width()) * f.height();
        if ((caption || f.contains(r.center())) && (smallest < 0 || area < smallest)) {
            smallest = area;
            group = frame;
        }
    }
    return group;
}

namespace {

// The controls whose showing a reader is told of as they come into view and leave it.
bool ShowingReported(const QWidget *w)
{
    const auto *c = TControl::FromWidget(const_cast<QWidget *>(w));
    return c && !IsDecorative(w) && !w->isWindow() && !IsTransparent(w);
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
        else if (!GroupOf(w))
            out.push_back(w);
    }
}

// A class picture's class as the diagram names it: its accessible name without " class".
QString ClassName(const QWidget *picture)
{
    QString name = picture->accessibleName();
    if (name.endsWith(QLatin1String(" class")))
        name.chop(6);
    return name;
}

// Of a thing's two looks in one place (the resting and the lit class), the one that shows.
QWidget *ShownLook(QWidget *w)
{
    auto *c = TControl::FromWidget(w);
    if (!w->isVisible() && c && c->FocusTwin && c->FocusTwin->Widget()->isVisible())
        return c->FocusTwin->Widget();
    return w;
}

class ControlAccessible : public QAccessibleWidget {
public:
    ControlAccessible(QWidget *w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    QString text(QAccessible::Text t) const override
    {
        // A derived class says what it is in words: "TCharIterator, derives from TIterator, in
        // Iterators", which Orca's where-am-I reads after the name.
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty()) {
            if (auto *c = TControl::FromWidget(widget()); c && c->DerivesFrom) {
                QString words = QStringLiteral("%1, derives from %2")
                                    .arg(ClassName(widget()), ClassName(c->DerivesFrom->Widget()));
                if (QWidget *group = GroupOf(widget()))
                    words += QStringLiteral(", in ") + group->accessibleName();
                return words;
            }
        }
        // A base class adds its group and the classes derived from it to what it says of
        // itself: "In Iterators; TCharIterator, TStringIterator and TObjectIterator derive from
        // it."
        if (t == QAccessible::Description) {
            const QStringList derived = DerivedNames();
            QWidget *group = GroupOf(widget());
            if (!derived.isEmpty() && group) {
                QString list = derived.last();
                if (derived.size() > 1)
                    list = QStringList(derived.mid(0, derived.size() - 1)).join(QLatin1String(", "))
                           + QStringLiteral(" and ") + list;
                const QString words = QStringLiteral("In %1; %2 %3 from it.")
                                          .arg(group->accessibleName(), list,
                                               derived.size() > 1 ? QStringLiteral("derive")
                                                                  : QStringLiteral("derives"));
                const QString own = QAccessibleWidget::text(t);
                return own.isEmpty() ? words : own + QLatin1Char(' ') + words;
            }
        }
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
        if (QWidget *group = GroupOf(widget()))
            return QAccessible::queryAccessibleInterface(group);
        QWidget *p = widget()->parentWidget();
        while (p && IsTransparent(p))
            p = p->parentWidget();
        return p ? QAccessible::queryAccessibleInterface(p) : QAccessibleWidget::parent();
    }

    // The inheritance a connector shows. Of the relations Qt 6.4 passes on to AT-SPI, Label and
    // Labelled would make Orca read the base class's name as the derived class's label, in
    // place of its own; Controller and Controlled ("controlled by", "controller for") leave the
    // names as they are, and Orca offers them without speaking over the class. The description
    // says the same in words.
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        QList<QPair<QAccessibleInterface *, QAccessible::Relation>> found =
            QAccessibleWidget::relations(match);
        auto *c = TControl::FromWidget(widget());
        if (!c)
            return found;
        if (c->DerivesFrom && (match & QAccessible::Controller)) {
            if (QAccessibleInterface *base =
                    QAccessible::queryAccessibleInterface(ShownLook(c->DerivesFrom->Widget())))
                found.append({base, QAccessible::Controller});
        }
        if (match & QAccessible::Controlled) {
            QWidget *parent = widget()->parentWidget();
            for (QObject *o : parent ? parent->children() : QObjectList()) {
                auto *derived = qobject_cast<QWidget *>(o);
                auto *dc = derived ? TControl::FromWidget(derived) : nullptr;
                if (dc && dc->DerivesFrom
                    && (dc->DerivesFrom == c || (c->FocusTwin && dc->DerivesFrom == c->FocusTwin)))
                    found.append(
                        {QAccessible::queryAccessibleInterface(derived), QAccessible::Controlled});
            }
        }
        return found;
    }

    // The classes that derive from this one (or from its other look), left to right.
    QStringList DerivedNames() const
    {
        auto *c = TControl::FromWidget(widget());
        QWidget *parent = widget()->parentWidget();
        std::vector<QWidget *> found;
        for (QObject *o : c &&parent ? parent->children() : QObjectList()) {
            auto *w = qobject_cast<QWidget *>(o);
            auto *dc = w ? TControl::FromWidget(w) : nullptr;
            if (dc && dc->DerivesFrom
                && (dc->DerivesFrom == c || (c->FocusTwin && dc->DerivesFrom == c->FocusTwin)))
                found.push_back(w);
        }
        std::sort(found.begin(), found.end(),
                  [](const QWidget *a, const QWidget *b) { return a->x() < b->x(); });
        QStringList names;
        for (const QWidget *w : found)
            names << ClassName(w);
        return names;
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

// A diagram group: its caption first, then the classes and labels its frame holds, in the
// order the workspace reads them.
class GroupAccessible : public ControlAccessible {
public:
    explicit GroupAccessible(QWidget *frame) : ControlAccessible(frame, QAccessible::Grouping) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        return ControlAccessible::text(t);
    }
    int childCount() const override { return int(Members().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const std::vector<QWidget *> kids = Members();
        return index >= 0 && index < int(kids.size())
                   ? QAccessible::queryAccessibleInterface(kids[size_t(index)])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const std::vector<QWidget *> kids = Members();
        const auto it = std::find(kids.begin(), kids.end(), child ? child->object() : nullptr);
        return it == kids.end() ? -1 : int(it - kids.begin());
    }

private:
    std::vector<QWidget *> Members() const
    {
        std::vector<QWidget *> captions, rest;
        QWidget *parent = widget()->parentWidget();
        if (!parent)
            return rest;
        for (QWidget *w : ReadingOrder(parent)) {
            if (GroupOf(w) != widget())
                continue;
            auto *label = qobject_cast<TLabel *>(w);
            const bool caption = label && label->Caption() == widget()->accessibleName()
                                 && !widget()->geometry().contains(w->geometry().center());
            (caption ? captions : rest).push_back(w);
        }
        captions.insert(captions.end(), rest.begin(), rest.end());
        return captions;
    }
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
        if (c->Pressable() && c->CheckedBy != nullptr && (w->focusPolicy() & Qt::TabFocus))
            return new ControlAccessible(w, QAccessible::CheckBox);
        return new ControlAccessible(w,
                                     c->Pressable() ? QAccessible::Button : QAccessible::Graphic);
    }
    if (qobject_cast<TButton *>(w))
        return new ControlAccessible(w, QAccessible::Button);
    if (qobject_cast<TWinControl *>(w))
        return new ContainerAccessible(w, w->isWindow() ? QAccessible::Window : QAccessible::Pane);
    if (IsGroup(w))
        return new GroupAccessible(w);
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
        InstallAtspiGuard();
        installed = true;
    }
}
