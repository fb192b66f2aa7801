#pragma once

// Finds the items of the running QML pages as a user meets them and sends them real mouse
// and key events through the window, for the responsiveness benchmark.

#include "BenchSupport.h"

#include <QEventLoop>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>
#include <QVariant>
#include <QtTest/QTest>

#include <deque>
#include <functional>

namespace QuickDriver {

// A QML object's children as the pages reach them: its visual and QObject children, and the
// content, header, footer and background of controls and popups (a popup's items hang there).
inline QList<QObject *> childrenOf(QObject *object)
{
    QList<QObject *> out = object->children();
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        for (QQuickItem *child : item->childItems())
            out.append(child);
    }
    for (const char *name : { "contentItem", "header", "footer", "background" }) {
        const int index = object->metaObject()->indexOfProperty(name);
        if (index < 0)
            continue;
        if (QObject *extra = object->metaObject()->property(index).read(object).value<QObject *>())
            out.append(extra);
    }
    return out;
}

// Breadth first, so that the nearest match wins.
inline QObject *findFirst(QObject *root, const std::function<bool(QObject *)> &match)
{
    QSet<QObject *> seen;
    std::deque<QObject *> queue{ root };
    while (!queue.empty()) {
        QObject *object = queue.front();
        queue.pop_front();
        if (!object || seen.contains(object))
            continue;
        seen.insert(object);
        if (object != root && match(object))
            return object;
        for (QObject *child : childrenOf(object))
            queue.push_back(child);
    }
    return nullptr;
}

inline QObject *object(QObject *root, const QString &objectName)
{
    QObject *found = findFirst(root, [&](QObject *o) { return o->objectName() == objectName; });
    if (!found)
        BenchSupport::fail("no object named " + objectName.toStdString());
    return found;
}

inline QQuickItem *item(QObject *root, const QString &objectName)
{
    auto *found = qobject_cast<QQuickItem *>(object(root, objectName));
    if (!found)
        BenchSupport::fail(objectName.toStdString() + " is no item");
    return found;
}

// The visible item that shows `text`, as a button or list entry does.
inline QQuickItem *itemWithText(QObject *root, const QString &text)
{
    QObject *found = findFirst(root, [&](QObject *o) {
        auto *candidate = qobject_cast<QQuickItem *>(o);
        return candidate && candidate->isVisible() && o->property("text").toString() == text;
    });
    if (!found)
        BenchSupport::fail("no visible item shows " + text.toStdString());
    return static_cast<QQuickItem *>(found);
}

inline QObject *objectProperty(QObject *object, const char *name)
{
    return object->property(name).value<QObject *>();
}

// The delegate a TableView shows for a cell, or null while the cell is not drawn.
inline QQuickItem *cellAt(QQuickItem *table, int column, int row)
{
    QQuickItem *cell = nullptr;
    QMetaObject::invokeMethod(table, "itemAtCell", Q_RETURN_ARG(QQuickItem *, cell),
                              Q_ARG(QPoint, QPoint(column, row)));
    return cell;
}

// The cell's delegate when all of it lies inside the view and clear of the horizontal scroll
// bar along the view's bottom edge, where a click reaches it.
inline QQuickItem *visibleCellAt(QQuickItem *table, int column, int row)
{
    QQuickItem *cell = cellAt(table, column, row);
    if (!cell || !cell->isVisible())
        return nullptr;
    constexpr qreal kScrollBarRoom = 16;
    const QRectF view =
        table->mapRectToScene(QRectF(0, 0, table->width(), table->height() - kScrollBarRoom));
    return view.contains(cell->mapRectToScene(QRectF(0, 0, cell->width(), cell->height())))
        ? cell
        : nullptr;
}

// Runs the event loop for `ms`.
inline void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `condition` holds; fails the run after `timeoutMs`.
inline void waitFor(const std::function<bool()> &condition, const char *what,
                    int timeoutMs = 60'000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            BenchSupport::fail(std::string("timed out waiting for ") + what);
        idle(5);
    }
}

inline QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

inline void click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(item->window(), button, Qt::NoModifier, centreOf(item));
}

inline void doubleClick(QQuickItem *item)
{
    QTest::mouseDClick(item->window(), Qt::LeftButton, Qt::NoModifier, centreOf(item));
}

} // namespace QuickDriver
