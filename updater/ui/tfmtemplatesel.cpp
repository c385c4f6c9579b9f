#include "tfmtemplatesel.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace trov {

TFmTemplateSel::TFmTemplateSel(const QStringList& items, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FmTemplateSel"));
    setWindowTitle(QStringLiteral("選擇更新樣板"));
    setModal(true);

    auto* group = new QGroupBox(QStringLiteral("樣板列表"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    m_checkList = new QListWidget(group);
    m_checkList->setObjectName(QStringLiteral("CheckListBox1"));
    for (const QString& text : items) {
        auto* item = new QListWidgetItem(text, m_checkList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_checkList);

    auto* checkAll = new QPushButton(QStringLiteral("全  選"), this);
    checkAll->setObjectName(QStringLiteral("BitBtn1"));
    auto* uncheckAll = new QPushButton(QStringLiteral("全不 選"), this);
    uncheckAll->setObjectName(QStringLiteral("BitBtn2"));
    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setObjectName(QStringLiteral("BitBtn3"));
    ok->setDefault(true);
    connect(checkAll, &QPushButton::clicked, this, [this] { setEveryItemChecked(true); });
    connect(uncheckAll, &QPushButton::clicked, this, [this] { setEveryItemChecked(false); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(checkAll);
    buttons->addWidget(uncheckAll);
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    resize(360, 420);
}

QList<bool> TFmTemplateSel::checkStates() const {
    QList<bool> states;
    for (int i = 0; i < m_checkList->count(); ++i)
        states.append(m_checkList->item(i)->checkState() == Qt::Checked);
    return states;
}

void TFmTemplateSel::setEveryItemChecked(bool checked) {
    for (int i = 0; i < m_checkList->count(); ++i)
        m_checkList->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QList<bool> TemplateSelChooser::chooseTemplates(const QStringList& items) {
    // Made for this choice and gone after it: the checks are not remembered.
    TFmTemplateSel window(items, m_parent);
    window.exec();
    return window.checkStates();
}

} // namespace trov
