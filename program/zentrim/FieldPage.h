// SPDX-License-Identifier: GPL-3.0-or-later
// A page built from its field table: the table gives the page's "Default Values", SaveSettings,
// LoadSettings and ReadParameters, and keeps its typed numbers within their limits. A page adds
// only the rules that a row cannot say, run after a stored value or the defaults are applied.
#pragma once

#include <QLineEdit>
#include <cstdint>

#include "ModelTable.h"
#include "PageFieldControls.h"
#include "PageFields.h"
#include "PageTemplate.h"
#include "ProgramKeys.h"

template <typename Record>
class CFieldPage : public CTemplatePage {
public:
    // Under the page's key of the model table, in one pass of the settings file.
    void SaveSettings() override {
        CRegEdit reg(zentrim::kPagesKey, m_settingsKey);
        zentrim::SaveFields(m_fields, m_controls, reg);
    }
    void LoadSettings() override {
        CRegEdit reg(zentrim::kPagesKey, m_settingsKey);
        zentrim::LoadFields(m_fields, m_controls, reg,
                            [this](int control) { OnFieldLoaded(control); });
    }
    void SetDefaultValues() override {
        zentrim::SetFieldDefaults(m_fields, m_controls);
        OnDefaultsSet();
    }
    void ReadParameters() override {
        m_replaced.clear();
        zentrim::ReadFields(m_fields, m_controls, m_parameters, &m_replaced);
    }
    std::vector<std::string> ReplacedFields() const override { return m_replaced; }

    // The values the last ReadParameters read (and what the page's flows returned into them).
    const Record& Parameters() const { return m_parameters; }

protected:
    CFieldPage(uint32_t templateId, IPageHost* host, zentrim::ModelId model,
               zentrim::FieldTable<Record> fields)
        : CTemplatePage(templateId, host),
          m_parameters(),
          m_settingsKey(zentrim::Row(model).settingsKey),
          m_fields(fields),
          m_controls(*this) {}

    std::vector<std::string> m_replaced;

    // A stored value has just been applied to the control.
    virtual void OnFieldLoaded(int control) { (void)control; }
    // "Default Values" has just put every default in.
    virtual void OnDefaultsSet() {}

    void OnTemplateBuilt() override {
        for (const zentrim::FieldDef& field : m_fields) {
            if (field.limitWhen == zentrim::LimitWhen::kTyped) {
                QLineEdit* edit = Edit(field.control);
                connect(edit, &QLineEdit::textChanged, this, [edit, field] {
                    std::string text = edit->text().toStdString();
                    if (zentrim::LimitFieldText(&text, field.low, field.high)) {
                        edit->setText(QString::fromStdString(text));
                        edit->selectAll();
                    }
                });
            }
        }
    }

    Record m_parameters;

private:
    const char* m_settingsKey;
    zentrim::FieldTable<Record> m_fields;
    CPageFieldControls m_controls;
};
