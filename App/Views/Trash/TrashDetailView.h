#pragma once

#include "Views/Common/KeyboardHandOff.h"

#include <QWidget>

#include <memory>

class QPushButton;

namespace Kestrova {

class FixedLinesLabel;
class HeroImageView;
class ImageCacheService;
class PlainLabel;
class TrashDetailViewModel;

// The detail of one copy in the trash: its picture (only when its set has one), name, set number, when it
// was trashed, its condition badge and price paid, then "Restore" and "Delete Permanently" (at once, without
// asking). Redrawn whenever its view model says the copy changed; the buttons are off once the copy has
// left the trash or is gone, and while a change of it waits for the store, which a line under them names
// (its room kept while none waits). A failed action's text shows under the buttons. Binds to its view model,
// which it owns. GUI thread only; the image cache must outlive the view.
class TrashDetailView : public QWidget
{
    Q_OBJECT

public:
    // Takes ownership of the view model.
    TrashDetailView(
        std::unique_ptr<TrashDetailViewModel> viewModel, ImageCacheService &images, QWidget *parent = nullptr);
    ~TrashDetailView() override;

    TrashDetailViewModel &viewModel() const { return *m_viewModel; }
    HeroImageView *image() const { return m_image; }
    PlainLabel *nameLabel() const { return m_name; }
    PlainLabel *setNumberLabel() const { return m_setNumber; }
    PlainLabel *trashedDateLabel() const { return m_trashedDate; }
    QWidget *conditionBadge() const { return m_badge; }
    QWidget *priceLabel() const { return m_price; }
    QPushButton *restoreButton() const { return m_restore; }
    QPushButton *deleteButton() const { return m_delete; }
    FixedLinesLabel *waitingLabel() const { return m_waiting; }
    PlainLabel *errorLabel() const { return m_error; }

private:
    void updateContent();
    void updateTrashedDate();

    std::unique_ptr<TrashDetailViewModel> m_viewModel;
    HeroImageView *m_image;
    PlainLabel *m_name;
    PlainLabel *m_setNumber;
    PlainLabel *m_trashedDate;
    QWidget *m_facts;
    QWidget *m_badge = nullptr;
    QWidget *m_price = nullptr;
    QPushButton *m_restore;
    QPushButton *m_delete;
    FixedLinesLabel *m_waiting;
    PlainLabel *m_error;
    KeyboardHandOff m_keyboard; // waits on the detail
};

} // namespace Kestrova
