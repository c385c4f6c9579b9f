#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;

namespace trov {

struct CompositionState;
class Settings;

// The print-field dialog: which ticket and itinerary items are printed, one check box
// per key of section "FmEtiSetup" of the settings file.
class TFmEtiSetup : public QDialog {
    Q_OBJECT
public:
    TFmEtiSetup(Settings& settings, CompositionState& state, QWidget* parent = nullptr);

    // Sets every box from the settings file; a missing key counts as checked.
    void loadChoices();
    // Takes ShowMealStatus over, writes every box as "1" or "0", saves, closes with OK.
    // A file that cannot be saved throws trov::Error and the dialog stays open.
    void storeChoicesAndAccept();

    QCheckBox* box(const QString& key) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Settings& m_settings;
    CompositionState& m_state;
    QList<QCheckBox*> m_boxes;
};

} // namespace trov
