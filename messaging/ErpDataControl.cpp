/*
 * Holds one kind's ERP rows for a grid's model; every change to the set, including a new load,
 * resets that model.
 */
#include "messaging/ErpDataControl.h"

#include "core/ErpQueries.h"
#include "core/RecipientMerge.h"

ErpDataControl::ErpDataControl(const QString &name, const QString &kind, QObject *parent)
    : QObject(parent), m_kind(kind)
{
    setObjectName(name);
    m_model = new RecordSetModel(this);
    m_model->setRecordSet(&m_set);
}

ErpDataControl::~ErpDataControl() { DetachOverLimitList(m_set); }

void ErpDataControl::Refresh()
{
    // Loading into a local first leaves the held rows untouched when the query throws.
    RecordSet rows = LoadErpRecordSet(m_kind);
    DetachOverLimitList(m_set);
    m_set = std::move(rows);
    m_open = true;
    m_model->reset();
}

void ErpDataControl::Requery()
{
    m_set.clearFilter();
    m_model->reset();
    Refresh();
}

void ErpDataControl::rowsChanged() { m_model->reset(); }
