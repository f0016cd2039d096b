#pragma once
// The one layout check of the configuration page tests: the group boxes
// inside `root` lie within it and apart from their siblings; the labels,
// boxes, lists, buttons and sliders directly inside each group lie within
// it, apart, and at least at their minimum size.
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pagechecks {

inline void expectNoClippingOrOverlap(QWidget* root, const std::vector<QGroupBox*>& groups)
{
    const QRect area = root->rect();
    for (QGroupBox* g : groups) {
        const QRect gr(g->mapTo(root, QPoint(0, 0)), g->size());
        EXPECT_TRUE(area.contains(gr)) << g->objectName().toStdString();
        for (QGroupBox* other : groups) {
            if (other != g && other->parentWidget() == g->parentWidget()) {
                EXPECT_FALSE(gr.intersects(QRect(other->mapTo(root, QPoint(0, 0)), other->size())))
                    << g->objectName().toStdString() << " / " << other->objectName().toStdString();
            }
        }
        QList<QWidget*> shown;
        for (QWidget* w : g->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->isHidden() &&
                (qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QSpinBox*>(w) ||
                 qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QSlider*>(w)))
                shown << w;
        for (QWidget* w : shown) {
            const std::string name = g->objectName().toStdString() + "/" + w->objectName().toStdString() + " " +
                                     (qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text().toStdString() : "");
            EXPECT_TRUE(g->contentsRect().contains(w->geometry())) << name;
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name;
            EXPECT_GE(w->height(), w->minimumSizeHint().height()) << name;
            for (QWidget* o : shown) {
                if (o != w) {
                    EXPECT_FALSE(w->geometry().intersects(o->geometry()))
                        << name << " / " << o->objectName().toStdString();
                }
            }
        }
    }
}

inline void expectNoClippingOrOverlap(QWidget* root)
{
    const QList<QGroupBox*> groups = root->findChildren<QGroupBox*>();
    expectNoClippingOrOverlap(root, std::vector<QGroupBox*>(groups.begin(), groups.end()));
}

}  // namespace pagechecks
