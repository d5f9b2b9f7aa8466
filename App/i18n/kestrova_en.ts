<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="app.displayName">
        <source>Kestrova</source>
        <translation>Kestrova</translation>
    </message>
    <message id="table.column.setNumber">
        <source>Set Number</source>
        <translation>Set Number</translation>
    </message>
    <message id="table.column.name">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="table.column.theme">
        <source>Theme</source>
        <translation>Theme</translation>
    </message>
    <message id="table.column.year">
        <source>Year</source>
        <translation>Year</translation>
    </message>
    <message id="table.column.pieces">
        <source>Pieces</source>
        <translation>Pieces</translation>
    </message>
    <message id="table.column.condition">
        <source>Condition</source>
        <translation>Condition</translation>
    </message>
    <message id="table.column.value">
        <source>Value</source>
        <translation>Value</translation>
    </message>
    <message id="table.column.added">
        <source>Added</source>
        <translation>Added</translation>
    </message>
    <message id="menu.about">
        <source>About Kestrova</source>
        <translation>About Kestrova</translation>
    </message>
    <message id="about.title">
        <source>Kestrova %1</source>
        <translation>Kestrova %1</translation>
    </message>
    <message id="about.description">
        <source>Keep your LEGO collection: owned sets, the wishlist, the catalogue of every set and market prices.</source>
        <translation>Keep your LEGO collection: owned sets, the wishlist, the catalogue of every set and market prices.</translation>
    </message>
    <message id="app.alreadyRunning">
        <source>Kestrova is already running.</source>
        <translation>Kestrova is already running.</translation>
    </message>
    <message id="app.alreadyRunning.detail">
        <source>Its window could not be brought to the front. Close Kestrova before you start it again.</source>
        <translation>Its window could not be brought to the front. Close Kestrova before you start it again.</translation>
    </message>
    <message id="updates.check.title">
        <source>Software Update</source>
        <translation>Software Update</translation>
    </message>
    <message id="updates.check.message">
        <source>You are running Kestrova %1.</source>
        <translation>You are running Kestrova %1.</translation>
    </message>
    <message id="updates.check.source">
        <source>Kestrova is updated by the package manager that installed it; newer versions arrive with its updates.</source>
        <translation>Kestrova is updated by the package manager that installed it; newer versions arrive with its updates.</translation>
    </message>
    <message id="accessibility.setImage.%@">
        <source>Picture of %1</source>
        <extracomment>VoiceOver description for catalog set hero image</extracomment>
        <translation>Picture of %1</translation>
    </message>
    <message id="catalog.detail.pieces %@" numerus="yes">
        <source>%1 piece(s)</source>
        <translation>
            <numerusform>%1 piece</numerusform>
            <numerusform>%1 pieces</numerusform>
        </translation>
    </message>
    <message id="catalog.detail.inCollection">
        <source>In Your Collection</source>
        <translation>In Your Collection</translation>
    </message>
    <message id="catalog.detail.viewInCollection">
        <source>View in Collection</source>
        <translation>View in Collection</translation>
    </message>
    <message id="catalog.detail.addToCollection">
        <source>Add to Collection</source>
        <translation>Add to Collection</translation>
    </message>
    <message id="catalog.detail.addingSet">
        <source>Adding set…</source>
        <translation>Adding set…</translation>
    </message>
    <message id="catalog.detail.addFailed">
        <source>The set could not be added to the collection: %1</source>
        <translation>The set could not be added to the collection: %1</translation>
    </message>
    <message id="catalog.detail.wishlistFailed">
        <source>The wishlist could not be saved: %1</source>
        <translation>The wishlist could not be saved: %1</translation>
    </message>
    <message id="catalog.detail.syncedSetGone">
        <source>The set is no longer in the collection store.</source>
        <translation>The set is no longer in the collection store.</translation>
    </message>
    <message id="store.readOnly.title">
        <source>The Collection Is Read-Only</source>
        <translation>The Collection Is Read-Only</translation>
    </message>
    <message id="store.readOnly.message">
        <source>Nothing you change can be saved: the collection file %1 can only be read.</source>
        <translation>Nothing you change can be saved: the collection file %1 can only be read.</translation>
    </message>
    <message id="catalog.detail.removeFromWishlist">
        <source>Remove from Wishlist</source>
        <translation>Remove from Wishlist</translation>
    </message>
    <message id="catalog.detail.addToWishlist">
        <source>Add to Wishlist</source>
        <translation>Add to Wishlist</translation>
    </message>
    <message id="catalogSetup.windowTitle">
        <source>Catalog Setup</source>
        <translation>Catalog Setup</translation>
    </message>
    <message id="catalogSetup.title">
        <source>Set Up the Catalog</source>
        <translation>Set Up the Catalog</translation>
    </message>
    <message id="catalogSetup.quit">
        <source>Quit Kestrova</source>
        <translation>Quit Kestrova</translation>
    </message>
    <message id="catalogSetup.cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="catalogSetup.completed">
        <source>The catalog is ready.</source>
        <translation>The catalog is ready.</translation>
    </message>
    <message id="catalogSetup.retry">
        <source>Try Again</source>
        <translation>Try Again</translation>
    </message>
    <message id="catalogUpdateNotice.dismiss">
        <source>Dismiss</source>
        <translation>Dismiss</translation>
    </message>
    <message id="catalogUpdateNotice.message">
        <source>The catalog update failed: %1</source>
        <translation>The catalog update failed: %1</translation>
    </message>
    <message id="catalogSetup.rebuild.description">
        <source>The catalog on this computer is from an older version of Kestrova and has to be rebuilt. This downloads the latest catalogue data (about 100 MB).</source>
        <translation>The catalog on this computer is from an older version of Kestrova and has to be rebuilt. This downloads the latest catalogue data (about 100 MB).</translation>
    </message>
    <message id="catalogSetup.rebuild.button">
        <source>Rebuild Catalog</source>
        <translation>Rebuild Catalog</translation>
    </message>
    <message id="catalogSetup.download.description">
        <source>Kestrova needs a local catalog of all LEGO sets to browse and search them. This downloads the latest catalogue data (about 100 MB) and builds the catalog.</source>
        <translation>Kestrova needs a local catalog of all LEGO sets to browse and search them. This downloads the latest catalogue data (about 100 MB) and builds the catalog.</translation>
    </message>
    <message id="catalogSetup.download.button">
        <source>Download Catalog</source>
        <translation>Download Catalog</translation>
    </message>
    <message id="trash.placeholder.title">
        <source>No Set Selected</source>
        <translation>No Set Selected</translation>
    </message>
    <message id="trash.placeholder.description">
        <source>Select a set in the trash to restore it or delete it for good.</source>
        <translation>Select a set in the trash to restore it or delete it for good.</translation>
    </message>
    <message id="detail.placeholder.selectTheme">
        <source>Select a Theme</source>
        <translation>Select a Theme</translation>
    </message>
    <message id="detail.placeholder.selectThemeDescription">
        <source>Choose a theme to see its sets.</source>
        <translation>Choose a theme to see its sets.</translation>
    </message>
    <message id="detail.placeholder.title">
        <source>No Set Selected</source>
        <translation>No Set Selected</translation>
    </message>
    <message id="detail.placeholder.description">
        <source>Select a set to see its details.</source>
        <translation>Select a set to see its details.</translation>
    </message>
    <message id="inventory.title">
        <source>Inventory</source>
        <translation>Inventory</translation>
    </message>
    <message id="inventory.filter.all">
        <source>All Sets</source>
        <translation>All Sets</translation>
    </message>
    <message id="inventory.filter.inStock">
        <source>In Stock</source>
        <translation>In Stock</translation>
    </message>
    <message id="inventory.filter.disposed">
        <source>Disposed</source>
        <translation>Disposed</translation>
    </message>
    <message id="menu.file">
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message id="menu.newWindow">
        <source>New Window</source>
        <translation>New Window</translation>
    </message>
    <message id="menu.exportData">
        <source>Export Collection…</source>
        <translation>Export Collection…</translation>
    </message>
    <message id="menu.importData">
        <source>Import Collection…</source>
        <translation>Import Collection…</translation>
    </message>
    <message id="menu.closeWindow">
        <source>Close Window</source>
        <translation>Close Window</translation>
    </message>
    <message id="menu.quit">
        <source>Quit Kestrova</source>
        <translation>Quit Kestrova</translation>
    </message>
    <message id="menu.edit">
        <source>&amp;Edit</source>
        <translation>&amp;Edit</translation>
    </message>
    <message id="menu.settings">
        <source>Settings…</source>
        <translation>Settings…</translation>
    </message>
    <message id="menu.help">
        <source>&amp;Help</source>
        <translation>&amp;Help</translation>
    </message>
    <message id="settings.about.checkForUpdates">
        <source>Check for Updates…</source>
        <translation>Check for Updates…</translation>
    </message>
    <message id="menu.partsChecklist">
        <source>Parts Checklist</source>
        <translation>Parts Checklist</translation>
    </message>
    <message id="setList.viewPicker.grid">
        <source>Grid</source>
        <translation>Grid</translation>
    </message>
    <message id="setList.viewPicker.list">
        <source>List</source>
        <translation>List</translation>
    </message>
    <message id="setList.viewPicker">
        <source>View</source>
        <translation>View</translation>
    </message>
    <message id="setList.allSets.title">
        <source>All Sets</source>
        <translation>All Sets</translation>
    </message>
    <message id="catalog.search.prompt">
        <source>Search the catalog</source>
        <translation>Search the catalog</translation>
    </message>
    <message id="setList.filter.prompt">
        <source>Filter sets</source>
        <translation>Filter sets</translation>
    </message>
    <message id="catalog.noResults.title">
        <source>No Results</source>
        <translation>No Results</translation>
    </message>
    <message id="catalog.noResults.description.%@">
        <source>No sets match “%1”.</source>
        <translation>No sets match “%1”.</translation>
    </message>
    <message id="setList.noSets.title">
        <source>No Sets</source>
        <translation>No Sets</translation>
    </message>
    <message id="setList.noSets.description">
        <source>Sets you add from the catalog appear here.</source>
        <translation>Sets you add from the catalog appear here.</translation>
    </message>
    <message id="settings.window.title">
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message id="sidebar.allSets">
        <source>All Sets</source>
        <translation>All Sets</translation>
    </message>
    <message id="sidebar.favorites">
        <source>Favorites</source>
        <translation>Favorites</translation>
    </message>
    <message id="sidebar.wishlist">
        <source>Wishlist</source>
        <translation>Wishlist</translation>
    </message>
    <message id="sidebar.recentlyAdded">
        <source>Recently Added</source>
        <translation>Recently Added</translation>
    </message>
    <message id="sidebar.unknownAcquisition">
        <source>Unknown Acquisition</source>
        <translation>Unknown Acquisition</translation>
    </message>
    <message id="sidebar.unknownCondition">
        <source>Unknown Condition</source>
        <translation>Unknown Condition</translation>
    </message>
    <message id="sidebar.retired">
        <source>Retired</source>
        <translation>Retired</translation>
    </message>
    <message id="sidebar.noPricing">
        <source>No Pricing</source>
        <translation>No Pricing</translation>
    </message>
    <message id="sidebar.outdatedPricing">
        <source>Outdated Pricing</source>
        <translation>Outdated Pricing</translation>
    </message>
    <message id="sidebar.inventory">
        <source>Inventory</source>
        <translation>Inventory</translation>
    </message>
    <message id="sidebar.trash">
        <source>Trash</source>
        <translation>Trash</translation>
    </message>
    <message id="sidebar.catalog.allSets">
        <source>All Sets</source>
        <translation>All Sets</translation>
    </message>
    <message id="sidebar.catalog.allThemes">
        <source>All Themes</source>
        <translation>All Themes</translation>
    </message>
    <message id="sidebar.title">
        <source>Library</source>
        <translation>Library</translation>
    </message>
    <message id="sidebar.myCollection">
        <source>My Collection</source>
        <translation>My Collection</translation>
    </message>
    <message id="sidebar.catalog">
        <source>Catalog</source>
        <translation>Catalog</translation>
    </message>
    <message id="setList.pieceCount.%@" numerus="yes">
        <source>%1 piece(s)</source>
        <translation>
            <numerusform>%1 piece</numerusform>
            <numerusform>%1 pieces</numerusform>
        </translation>
    </message>
    <message id="catalog.pieceCount.%@" numerus="yes">
        <source>%1 piece(s)</source>
        <translation>
            <numerusform>%1 piece</numerusform>
            <numerusform>%1 pieces</numerusform>
        </translation>
    </message>
    <message id="setList.copyCount.%lld">
        <source>%1 copies</source>
        <translation>%1 copies</translation>
    </message>
    <message id="accessibility.condition.%@">
        <source>Condition: %1</source>
        <extracomment>VoiceOver description for set condition badge</extracomment>
        <translation>Condition: %1</translation>
    </message>
    <message id="accessibility.copyCount.%lld">
        <source>%1 copies owned</source>
        <extracomment>VoiceOver label for number of copies owned</extracomment>
        <translation>%1 copies owned</translation>
    </message>
    <message id="import.complete.title">
        <source>Import Complete</source>
        <translation>Import Complete</translation>
    </message>
    <message id="import.failed.title">
        <source>Import Failed</source>
        <translation>Import Failed</translation>
    </message>
    <message id="import.result.setsAdded" numerus="yes">
        <source>%n set(s) added</source>
        <translation>
            <numerusform>%n set added</numerusform>
            <numerusform>%n sets added</numerusform>
        </translation>
    </message>
    <message id="import.result.setsUpdated" numerus="yes">
        <source>%n set(s) updated</source>
        <translation>
            <numerusform>%n set updated</numerusform>
            <numerusform>%n sets updated</numerusform>
        </translation>
    </message>
    <message id="import.result.rowsSkipped" numerus="yes">
        <source>%n row(s) skipped</source>
        <translation>
            <numerusform>%n row skipped</numerusform>
            <numerusform>%n rows skipped</numerusform>
        </translation>
    </message>
    <message id="import.result.noChanges">
        <source>No changes were made.</source>
        <translation>No changes were made.</translation>
    </message>
    <message id="import.error.fileAccess">
        <source>Kestrova cannot open the selected file.</source>
        <translation>Kestrova cannot open the selected file.</translation>
    </message>
    <message id="export.failed.title">
        <source>Export Failed</source>
        <translation>Export Failed</translation>
    </message>
    <message id="general.ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="inventory.disposed.yes">
        <source>Disposed</source>
        <translation>Disposed</translation>
    </message>
    <message id="table.column.built">
        <source>Built</source>
        <translation>Built</translation>
    </message>
    <message id="table.column.paid">
        <source>Paid</source>
        <translation>Paid</translation>
    </message>
    <message id="table.column.acquired">
        <source>Acquired</source>
        <translation>Acquired</translation>
    </message>
    <message id="table.column.disposed">
        <source>Disposed</source>
        <translation>Disposed</translation>
    </message>
    <message id="table.column.disposedDate">
        <source>Disposal Date</source>
        <translation>Disposal Date</translation>
    </message>
    <message id="trash.trashedDate.%@">
        <source>Trashed %1</source>
        <translation>Trashed %1</translation>
    </message>
    <message id="trash.emptyFailed">
        <source>The trash could not be emptied: %1</source>
        <translation>The trash could not be emptied: %1</translation>
    </message>
    <message id="trash.detail.copyGone">
        <source>The set is no longer in the trash.</source>
        <translation>The set is no longer in the trash.</translation>
    </message>
    <message id="trash.restoreFailed">
        <source>The set could not be restored: %1</source>
        <translation>The set could not be restored: %1</translation>
    </message>
    <message id="trash.restoreDropped">
        <source>%1 could not be restored: %2</source>
        <extracomment>A restore whose outcome came back after its detail went: the set&apos;s name, then why.</extracomment>
        <translation>%1 could not be restored: %2</translation>
    </message>
    <message id="trash.deleteDropped">
        <source>%1 could not be deleted: %2</source>
        <extracomment>A permanent delete whose outcome came back after its detail went: the set&apos;s name, then why.</extracomment>
        <translation>%1 could not be deleted: %2</translation>
    </message>
    <message id="trash.detail.restoring">
        <source>Restoring from the trash…</source>
        <extracomment>The trash detail while a restore of its set waits to be stored.</extracomment>
        <translation>Restoring from the trash…</translation>
    </message>
    <message id="trash.detail.deleting">
        <source>Deleting permanently…</source>
        <extracomment>The trash detail while a permanent delete of its set waits to be stored.</extracomment>
        <translation>Deleting permanently…</translation>
    </message>
    <message id="trash.detail.emptying">
        <source>Emptying the trash…</source>
        <extracomment>The trash detail while an emptying of the trash that deletes its set waits to be stored.</extracomment>
        <translation>Emptying the trash…</translation>
    </message>
    <message id="trash.deleteFailed">
        <source>The set could not be deleted: %1</source>
        <translation>The set could not be deleted: %1</translation>
    </message>
    <message id="trash.detail.title">
        <source>Trashed Set</source>
        <translation>Trashed Set</translation>
    </message>
    <message id="trash.detail.restore">
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
    <message id="trash.detail.deletePermanently">
        <source>Delete Permanently</source>
        <translation>Delete Permanently</translation>
    </message>
    <message id="trash.empty.deleteCount %lld" numerus="yes">
        <source>Delete %n Set(s)</source>
        <translation>
            <numerusform>Delete %n Set</numerusform>
            <numerusform>Delete %n Sets</numerusform>
        </translation>
    </message>
    <message id="trash.title">
        <source>Trash</source>
        <translation>Trash</translation>
    </message>
    <message id="trash.empty">
        <source>Trash is Empty</source>
        <translation>Trash is Empty</translation>
    </message>
    <message id="trash.empty.button">
        <source>Empty Trash</source>
        <translation>Empty Trash</translation>
    </message>
    <message id="trash.empty.confirm">
        <source>Empty Trash?</source>
        <translation>Empty Trash?</translation>
    </message>
    <message id="trash.empty.warning">
        <source>The sets in the trash are deleted for good. This cannot be undone.</source>
        <translation>The sets in the trash are deleted for good. This cannot be undone.</translation>
    </message>
    <message id="inventory.search.prompt">
        <source>Search inventory</source>
        <translation>Search inventory</translation>
    </message>
    <message id="inventory.filter.date">
        <source>Date Range</source>
        <translation>Date Range</translation>
    </message>
    <message id="inventory.itemCount.%lld" numerus="yes">
        <source>%n item(s)</source>
        <translation>
            <numerusform>%n item</numerusform>
            <numerusform>%n items</numerusform>
        </translation>
    </message>
    <message id="inventory.inStock.%lld">
        <source>%1 in stock</source>
        <translation>%1 in stock</translation>
    </message>
    <message id="inventory.disposed.%lld">
        <source>%1 disposed</source>
        <translation>%1 disposed</translation>
    </message>
    <message id="inventory.totalPaid.%@">
        <source>Paid: %1</source>
        <translation>Paid: %1</translation>
    </message>
    <message id="inventory.totalSold.%@">
        <source>Sold: %1</source>
        <translation>Sold: %1</translation>
    </message>
    <message id="inventory.filter.dateRange">
        <source>Date Range:</source>
        <translation>Date Range:</translation>
    </message>
    <message id="inventory.filter.from">
        <source>From</source>
        <translation>From</translation>
    </message>
    <message id="inventory.filter.to">
        <source>To</source>
        <translation>To</translation>
    </message>
    <message id="inventory.filter.clear">
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message id="catalog.themes.column.theme">
        <source>Theme</source>
        <translation>Theme</translation>
    </message>
    <message id="catalog.themes.column.sets">
        <source>Sets</source>
        <translation>Sets</translation>
    </message>
    <message id="catalog.themes.column.minYear">
        <source>From</source>
        <translation>From</translation>
    </message>
    <message id="catalog.themes.column.maxYear">
        <source>To</source>
        <translation>To</translation>
    </message>
    <message id="catalog.themes.search.prompt">
        <source>Search themes or a year</source>
        <translation>Search themes or a year</translation>
    </message>
    <message id="wishlist.title">
        <source>Wishlist</source>
        <translation>Wishlist</translation>
    </message>
    <message id="wishlist.viewPicker">
        <source>View</source>
        <translation>View</translation>
    </message>
    <message id="wishlist.empty.title">
        <source>No Wishes Yet</source>
        <translation>No Wishes Yet</translation>
    </message>
    <message id="wishlist.empty.description">
        <source>Sets you add to your wishlist from the catalog appear here.</source>
        <translation>Sets you add to your wishlist from the catalog appear here.</translation>
    </message>
    <message id="wishlist.removeFromWishlist">
        <source>Remove from Wishlist</source>
        <translation>Remove from Wishlist</translation>
    </message>
    <message id="wishlist.removingFromWishlist">
        <source>Removing from Wishlist…</source>
        <extracomment>The tile menu&apos;s removal while a change of the set&apos;s wishlist entry waits to be stored.</extracomment>
        <translation>Removing from Wishlist…</translation>
    </message>
    <message id="wishlist.removeFailed">
        <source>The wishlist could not be changed: %1</source>
        <translation>The wishlist could not be changed: %1</translation>
    </message>
    <message id="wishlist.removeFailed.title">
        <source>Could Not Change the Wishlist</source>
        <translation>Could Not Change the Wishlist</translation>
    </message>
    <message id="accessibility.favorited">
        <source>Favorite</source>
        <extracomment>VoiceOver label for favorite star indicator</extracomment>
        <translation>Favorite</translation>
    </message>
    <message id="accessibility.inCollection">
        <source>In collection</source>
        <extracomment>VoiceOver label indicating set is in user&apos;s collection</extracomment>
        <translation>In collection</translation>
    </message>
    <message id="setList.noMatches.title">
        <source>No Matches</source>
        <translation>No Matches</translation>
    </message>
    <message id="setList.noMatches.description.%@">
        <source>No sets in this list match “%1”.</source>
        <translation>No sets in this list match “%1”.</translation>
    </message>
    <message id="setList.emptyList.title">
        <source>No Sets in This List</source>
        <translation>No Sets in This List</translation>
    </message>
    <message id="setList.emptyList.description">
        <source>None of the sets in your collection belongs in this list.</source>
        <translation>None of the sets in your collection belongs in this list.</translation>
    </message>
    <message id="accessibility.parts.completion.%lld">
        <source>%1 percent complete</source>
        <extracomment>VoiceOver description for parts completion ring percentage</extracomment>
        <translation>%1 percent complete</translation>
    </message>
    <message id="accessibility.parts.completionUnknown">
        <source>Completion not known</source>
        <extracomment>VoiceOver description for the parts completion ring while the part counts are not known</extracomment>
        <translation>Completion not known</translation>
    </message>
    <message id="detail.parts.percent.%lld">
        <source>%1%</source>
        <translation>%1%</translation>
    </message>
    <message id="parts.quantity.%lld">
        <source>×%1</source>
        <translation>×%1</translation>
    </message>
    <message id="detail.parts.ownedOfRequired.%d.%d">
        <source>%1 of %2</source>
        <translation>%1 of %2</translation>
    </message>
    <message id="detail.parts.searchPrompt">
        <source>Search parts</source>
        <translation>Search parts</translation>
    </message>
    <message id="detail.parts.actions">
        <source>Actions</source>
        <translation>Actions</translation>
    </message>
    <message id="detail.parts.markAllComplete">
        <source>Mark All Complete</source>
        <translation>Mark All Complete</translation>
    </message>
    <message id="detail.parts.resetAll">
        <source>Reset All</source>
        <translation>Reset All</translation>
    </message>
    <message id="detail.parts.status">
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message id="detail.parts.group">
        <source>Group</source>
        <translation>Group</translation>
    </message>
    <message id="detail.parts.sort">
        <source>Sort</source>
        <translation>Sort</translation>
    </message>
    <message id="detail.parts.colors">
        <source>Colors</source>
        <translation>Colors</translation>
    </message>
    <message id="detail.parts.clearColorFilter">
        <source>Clear colour filter</source>
        <translation>Clear colour filter</translation>
    </message>
    <message id="detail.parts.category">
        <source>Category</source>
        <translation>Category</translation>
    </message>
    <message id="detail.parts.clearCategoryFilter">
        <source>Clear category filter</source>
        <translation>Clear category filter</translation>
    </message>
    <message id="detail.parts.noData">
        <source>No Parts Data</source>
        <translation>No Parts Data</translation>
    </message>
    <message id="detail.parts.noDataDescription">
        <source>The catalog has no parts list for this set.</source>
        <translation>The catalog has no parts list for this set.</translation>
    </message>
    <message id="detail.parts.noMatch">
        <source>No Matching Parts</source>
        <translation>No Matching Parts</translation>
    </message>
    <message id="detail.parts.noMatchDescription">
        <source>No part matches the search and filters.</source>
        <translation>No part matches the search and filters.</translation>
    </message>
    <message id="detail.parts.clearFilters">
        <source>Clear Filters</source>
        <translation>Clear Filters</translation>
    </message>
    <message id="detail.parts.completionParts.%lld.%lld" numerus="yes">
        <source>%1 of %n part(s)</source>
        <translation>
            <numerusform>%1 of %n part</numerusform>
            <numerusform>%1 of %n parts</numerusform>
        </translation>
    </message>
    <message id="detail.parts.completionPieces.%@.%@" numerus="yes">
        <source>%1 of %2 piece(s)</source>
        <translation>
            <numerusform>%1 of %2 piece</numerusform>
            <numerusform>%1 of %2 pieces</numerusform>
        </translation>
    </message>
    <message id="detail.parts.requiredPieces.%@" numerus="yes">
        <source>%1 piece(s)</source>
        <translation>
            <numerusform>%1 piece</numerusform>
            <numerusform>%1 pieces</numerusform>
        </translation>
    </message>
    <message id="detail.parts.completionPercent.%lld">
        <source>%1% complete</source>
        <translation>%1% complete</translation>
    </message>
    <message id="detail.parts.saveFailed.%@">
        <source>The change could not be saved: %1</source>
        <translation>The change could not be saved: %1</translation>
    </message>
    <message id="detail.parts.readFailed.%@">
        <source>The part counts of this copy cannot be read, so they cannot be changed until they can (they are read again every few seconds): %1</source>
        <translation>The part counts of this copy cannot be read, so they cannot be changed until they can (they are read again every few seconds): %1</translation>
    </message>
    <message id="detail.parts.partsCount.%lld" numerus="yes">
        <source>%n part(s)</source>
        <translation>
            <numerusform>%n part</numerusform>
            <numerusform>%n parts</numerusform>
        </translation>
    </message>
    <message id="detail.parts.loading">
        <source>Loading parts…</source>
        <translation>Loading parts…</translation>
    </message>
    <message id="detail.parts.filterPrompt">
        <source>Filter parts</source>
        <translation>Filter parts</translation>
    </message>
    <message id="detail.parts.noDataShort">
        <source>The catalog lists no parts for this set.</source>
        <translation>The catalog lists no parts for this set.</translation>
    </message>
    <message id="detail.parts.uniqueCount.%lld" numerus="yes">
        <source>%n unique part(s)</source>
        <translation>
            <numerusform>%n unique part</numerusform>
            <numerusform>%n unique parts</numerusform>
        </translation>
    </message>
    <message id="detail.parts.totalPieces.%lld" numerus="yes">
        <source>%n piece(s)</source>
        <translation>
            <numerusform>%n piece</numerusform>
            <numerusform>%n pieces</numerusform>
        </translation>
    </message>
    <message id="detail.parts.sparesCount.%lld" numerus="yes">
        <source>%n spare(s)</source>
        <translation>
            <numerusform>%n spare</numerusform>
            <numerusform>%n spares</numerusform>
        </translation>
    </message>
    <message id="detail.parts.parts">
        <source>Parts</source>
        <extracomment>Section title of the parts tab&apos;s regular lines when they are not grouped</extracomment>
        <translation>Parts</translation>
    </message>
    <message id="detail.parts.spareParts">
        <source>Spare Parts</source>
        <translation>Spare Parts</translation>
    </message>
    <message id="detail.saveFailed">
        <source>Your change could not be saved and is not stored yet: %1</source>
        <translation>Your change could not be saved and is not stored yet: %1</translation>
    </message>
    <message id="priceGuide.condition.new">
        <source>New</source>
        <translation>New</translation>
    </message>
    <message id="priceGuide.condition.used">
        <source>Used</source>
        <translation>Used</translation>
    </message>
    <message id="priceGuide.type.estimatedValue">
        <source>Estimated Value</source>
        <translation>Estimated Value</translation>
    </message>
    <message id="priceGuide.type.sold">
        <source>Sold</source>
        <translation>Sold</translation>
    </message>
    <message id="priceGuide.type.listed">
        <source>Listed</source>
        <translation>Listed</translation>
    </message>
    <message id="instructions.title">
        <source>Building Instructions</source>
        <translation>Building Instructions</translation>
    </message>
    <message id="instructions.viewOnLego">
        <source>View on LEGO.com</source>
        <translation>View on LEGO.com</translation>
    </message>
    <message id="instructions.loading">
        <source>Looking for booklets…</source>
        <translation>Looking for booklets…</translation>
    </message>
    <message id="detail.overview.instructions">
        <source>Building Instructions</source>
        <translation>Building Instructions</translation>
    </message>
    <message id="detail.overview.viewOnLego">
        <source>View on LEGO.com</source>
        <translation>View on LEGO.com</translation>
    </message>
    <message id="detail.overview.loadingBooklets">
        <source>Loading booklets…</source>
        <translation>Loading booklets…</translation>
    </message>
    <message id="detail.overview.notes">
        <source>Notes</source>
        <translation>Notes</translation>
    </message>
    <message id="detail.overview.inventory">
        <source>Inventory</source>
        <translation>Inventory</translation>
    </message>
    <message id="detail.overview.inventory.none">
        <source>Not in collection</source>
        <translation>Not in collection</translation>
    </message>
    <message id="detail.overview.retailPrice">
        <source>Retail Price</source>
        <translation>Retail Price</translation>
    </message>
    <message id="detail.overview.marketValue">
        <source>Market Value</source>
        <translation>Market Value</translation>
    </message>
    <message id="detail.overview.pricePaid">
        <source>Price Paid</source>
        <translation>Price Paid</translation>
    </message>
    <message id="detail.overview.priceGuide">
        <source>Price Guide</source>
        <translation>Price Guide</translation>
    </message>
    <message id="detail.overview.refresh">
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message id="detail.overview.pdfFallback">
        <source>Instructions PDF</source>
        <translation>Instructions PDF</translation>
    </message>
    <message id="detail.overview.pieceCount.%@" numerus="yes">
        <source>%1 piece(s)</source>
        <translation>
            <numerusform>%1 piece</numerusform>
            <numerusform>%1 pieces</numerusform>
        </translation>
    </message>
    <message id="detail.overview.inventory.inStock.%lld">
        <source>%1 in stock</source>
        <translation>%1 in stock</translation>
    </message>
    <message id="detail.overview.inventory.disposed.%lld">
        <source>%1 disposed</source>
        <translation>%1 disposed</translation>
    </message>
    <message id="priceGuide.soldCount.%d">
        <source>%1 sold</source>
        <translation>%1 sold</translation>
    </message>
    <message id="priceGuide.growth">
        <source>Growth</source>
        <translation>Growth</translation>
    </message>
    <message id="priceGuide.forecast">
        <source>Forecast</source>
        <translation>Forecast</translation>
    </message>
    <message id="priceGuide.noData">
        <source>No price data yet. Refresh to fetch current prices.</source>
        <translation>No price data yet. Refresh to fetch current prices.</translation>
    </message>
    <message id="detail.tab.overview">
        <source>Overview</source>
        <translation>Overview</translation>
    </message>
    <message id="detail.tab.inventory">
        <source>Inventory</source>
        <translation>Inventory</translation>
    </message>
    <message id="detail.tab.parts">
        <source>Parts</source>
        <translation>Parts</translation>
    </message>
    <message id="detail.favorite">
        <source>Favorite</source>
        <translation>Favorite</translation>
    </message>
    <message id="accessibility.favorite.remove">
        <source>Remove from favorites</source>
        <translation>Remove from favorites</translation>
    </message>
    <message id="accessibility.favorite.add">
        <source>Add to favorites</source>
        <translation>Add to favorites</translation>
    </message>
    <message id="detail.inventory.ownCount.%lld">
        <source>%1 owned</source>
        <translation>%1 owned</translation>
    </message>
    <message id="detail.inventory.addCopy">
        <source>Add Copy</source>
        <translation>Add Copy</translation>
    </message>
    <message id="detail.inventory.addFailed">
        <source>The copy could not be added: %1</source>
        <translation>The copy could not be added: %1</translation>
    </message>
    <message id="detail.inventory.moveToTrash">
        <source>Move to Trash</source>
        <translation>Move to Trash</translation>
    </message>
    <message id="detail.inventory.trashFailed">
        <source>The copy could not be moved to the trash: %1</source>
        <translation>The copy could not be moved to the trash: %1</translation>
    </message>
    <message id="detail.inventory.copyGone">
        <source>The copy is no longer in the collection.</source>
        <translation>The copy is no longer in the collection.</translation>
    </message>
    <message id="detail.inventory.partsChecklist">
        <source>Parts Checklist</source>
        <translation>Parts Checklist</translation>
    </message>
    <message id="detail.inventory.selectCopy">
        <source>Select a copy to edit</source>
        <translation>Select a copy to edit</translation>
    </message>
    <message id="detail.inventory.disposed">
        <source>Disposed</source>
        <translation>Disposed</translation>
    </message>
    <message id="detail.inventory.allPartsComplete">
        <source>All parts complete</source>
        <translation>All parts complete</translation>
    </message>
    <message id="detail.inventory.partsRatio.%lld.%lld">
        <source>%1/%2</source>
        <translation>%1/%2</translation>
    </message>
    <message id="detail.inventory.partsProgress.%lld.%lld">
        <source>%1 of %2 parts complete</source>
        <translation>%1 of %2 parts complete</translation>
    </message>
    <message id="detail.inventory.saveFailed">
        <source>Your changes to this copy could not be saved: %1</source>
        <translation>Your changes to this copy could not be saved: %1</translation>
    </message>
    <message id="detail.inventory.unsaved">
        <source>Unsaved changes</source>
        <translation>Unsaved changes</translation>
    </message>
    <message id="detail.inventory.acquisition">
        <source>Acquisition</source>
        <translation>Acquisition</translation>
    </message>
    <message id="detail.inventory.howAcquired">
        <source>How Acquired</source>
        <translation>How Acquired</translation>
    </message>
    <message id="detail.inventory.pricePaid">
        <source>Price Paid</source>
        <translation>Price Paid</translation>
    </message>
    <message id="detail.inventory.currency">
        <source>Currency</source>
        <translation>Currency</translation>
    </message>
    <message id="detail.inventory.date">
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message id="detail.inventory.source">
        <source>Source</source>
        <translation>Source</translation>
    </message>
    <message id="detail.inventory.sourcePrompt">
        <source>Store, seller or person</source>
        <translation>Store, seller or person</translation>
    </message>
    <message id="detail.inventory.condition">
        <source>Condition</source>
        <translation>Condition</translation>
    </message>
    <message id="detail.inventory.overall">
        <source>Overall</source>
        <translation>Overall</translation>
    </message>
    <message id="detail.inventory.completeness">
        <source>Completeness</source>
        <translation>Completeness</translation>
    </message>
    <message id="detail.inventory.box">
        <source>Box</source>
        <translation>Box</translation>
    </message>
    <message id="detail.inventory.instructions">
        <source>Instructions</source>
        <translation>Instructions</translation>
    </message>
    <message id="detail.inventory.builtStatus">
        <source>Built Status</source>
        <translation>Built Status</translation>
    </message>
    <message id="detail.inventory.stickers">
        <source>Stickers</source>
        <translation>Stickers</translation>
    </message>
    <message id="detail.inventory.disposal">
        <source>Disposal</source>
        <translation>Disposal</translation>
    </message>
    <message id="detail.inventory.how">
        <source>How</source>
        <translation>How</translation>
    </message>
    <message id="detail.inventory.salePrice">
        <source>Sale Price</source>
        <translation>Sale Price</translation>
    </message>
    <message id="detail.inventory.notes">
        <source>Notes</source>
        <translation>Notes</translation>
    </message>
    <message id="settings.tab.general">
        <source>General</source>
        <translation>General</translation>
    </message>
    <message id="settings.tab.apiKeys">
        <source>API Keys</source>
        <translation>API Keys</translation>
    </message>
    <message id="settings.tab.sidebar">
        <source>Sidebar</source>
        <translation>Sidebar</translation>
    </message>
    <message id="settings.tab.cache">
        <source>Cache</source>
        <translation>Cache</translation>
    </message>
    <message id="settings.tab.about">
        <source>About</source>
        <translation>About</translation>
    </message>
    <message id="settings.general.currency">
        <source>Currency</source>
        <translation>Currency</translation>
    </message>
    <message id="settings.general.defaultCurrency">
        <source>Default currency</source>
        <translation>Default currency</translation>
    </message>
    <message id="settings.general.currencyHint">
        <source>The currency proposed for new prices, such as the price paid for a set.</source>
        <translation>The currency proposed for new prices, such as the price paid for a set.</translation>
    </message>
    <message id="settings.sidebar.visibility">
        <source>Smart Lists</source>
        <translation>Smart Lists</translation>
    </message>
    <message id="settings.sidebar.visibilityHint">
        <source>Choose which smart lists the sidebar shows. Every open window follows at once.</source>
        <translation>Choose which smart lists the sidebar shows. Every open window follows at once.</translation>
    </message>
    <message id="app.title">
        <source>Kestrova</source>
        <translation>Kestrova</translation>
    </message>
    <message id="settings.about.version.%@">
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message id="settings.about.copyright">
        <source>A home for your LEGO collection.</source>
        <translation>A home for your LEGO collection.</translation>
    </message>
    <message id="settings.about.dataSources">
        <source>Data Sources</source>
        <translation>Data Sources</translation>
    </message>
    <message id="settings.about.source.rebrickable">
        <source>The catalogue of sets, parts and colours.</source>
        <translation>The catalogue of sets, parts and colours.</translation>
    </message>
    <message id="settings.about.source.lego.name">
        <source>LEGO</source>
        <translation>LEGO</translation>
    </message>
    <message id="settings.about.source.lego">
        <source>Building-instruction booklets.</source>
        <translation>Building-instruction booklets.</translation>
    </message>
    <message id="settings.apiKeys.description">
        <source>Prices come from the services below. Enter the keys of the services you have an account with; they are kept in the desktop's keychain, never in a file.</source>
        <translation>Prices come from the services below. Enter the keys of the services you have an account with; they are kept in the desktop's keychain, never in a file.</translation>
    </message>
    <message id="settings.apiKeys.soldData">
        <source>Sold data</source>
        <translation>Sold data</translation>
    </message>
    <message id="settings.apiKeys.listingsOnly">
        <source>Listings only</source>
        <translation>Listings only</translation>
    </message>
    <message id="settings.apiKeys.bulk">
        <source>Bulk</source>
        <translation>Bulk</translation>
    </message>
    <message id="settings.apiKeys.newAndUsed">
        <source>New and used</source>
        <translation>New and used</translation>
    </message>
    <message id="settings.apiKeys.newOnly">
        <source>New only</source>
        <translation>New only</translation>
    </message>
    <message id="settings.apiKeys.usedOnly">
        <source>Used only</source>
        <translation>Used only</translation>
    </message>
    <message id="settings.apiKeys.saveFailed.%@">
        <source>A key could not be saved: %1</source>
        <translation>A key could not be saved: %1</translation>
    </message>
    <message id="settings.cache.rebrickableCatalog">
        <source>Rebrickable Catalog</source>
        <translation>Rebrickable Catalog</translation>
    </message>
    <message id="settings.cache.database">
        <source>Database</source>
        <translation>Database</translation>
    </message>
    <message id="settings.cache.notDownloaded">
        <source>Not downloaded</source>
        <translation>Not downloaded</translation>
    </message>
    <message id="settings.cache.databaseSizeAndDate.%@.%@">
        <source>%1, built %2</source>
        <translation>%1, built %2</translation>
    </message>
    <message id="settings.cache.cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="settings.cache.stopping">
        <source>Stopping…</source>
        <translation>Stopping…</translation>
    </message>
    <message id="settings.cache.upToDate">
        <source>The catalog is up to date.</source>
        <translation>The catalog is up to date.</translation>
    </message>
    <message id="settings.cache.checkForUpdates">
        <source>Check for Updates</source>
        <translation>Check for Updates</translation>
    </message>
    <message id="settings.cache.rebuildDatabase">
        <source>Rebuild Database</source>
        <translation>Rebuild Database</translation>
    </message>
    <message id="settings.cache.imageCache">
        <source>Image Cache</source>
        <translation>Image Cache</translation>
    </message>
    <message id="settings.cache.diskUsage">
        <source>Disk usage</source>
        <translation>Disk usage</translation>
    </message>
    <message id="settings.cache.clearImageCache">
        <source>Clear Image Cache</source>
        <translation>Clear Image Cache</translation>
    </message>
    <message id="settings.cache.storage">
        <source>Storage</source>
        <translation>Storage</translation>
    </message>
    <message id="settings.cache.showInFinder">
        <source>Show Data Folder</source>
        <translation>Show Data Folder</translation>
    </message>
    <message id="settings.cache.data">
        <source>Data</source>
        <translation>Data</translation>
    </message>
    <message id="settings.cache.refreshAllPrices">
        <source>Refresh All Prices</source>
        <translation>Refresh All Prices</translation>
    </message>
    <message id="settings.cache.exportData">
        <source>Export Data…</source>
        <translation>Export Data…</translation>
    </message>
    <message id="settings.cache.resetCollection">
        <source>Reset Collection…</source>
        <translation>Reset Collection…</translation>
    </message>
    <message id="settings.cache.resetCollectionHelp">
        <source>Deletes every owned set with its part counts, the trash and the wishlist. The catalog, prices and settings stay.</source>
        <translation>Deletes every owned set with its part counts, the trash and the wishlist. The catalog, prices and settings stay.</translation>
    </message>
    <message id="settings.cache.resetConfirmTitle">
        <source>Reset the Collection?</source>
        <translation>Reset the Collection?</translation>
    </message>
    <message id="settings.cache.resetConfirmMessage">
        <source>Every owned set, its part counts and the wishlist are deleted. This cannot be undone.</source>
        <translation>Every owned set, its part counts and the wishlist are deleted. This cannot be undone.</translation>
    </message>
    <message id="settings.cache.exportDataFirst">
        <source>Export Data First…</source>
        <translation>Export Data First…</translation>
    </message>
    <message id="settings.cache.exportFailed">
        <source>The Export Failed</source>
        <translation>The Export Failed</translation>
    </message>
    <message id="settings.cache.resetFailed">
        <source>The Collection Could Not Be Reset</source>
        <translation>The Collection Could Not Be Reset</translation>
    </message>
    <message id="store.failure.busy">
        <source>The collection is busy or locked by another program. Wait or close that program, then try again.</source>
        <translation>The collection is busy or locked by another program. Wait or close that program, then try again.</translation>
    </message>
    <message id="store.failure.diskFull">
        <source>The disk is full. Free some space on the disk that holds your collection, then try again.</source>
        <translation>The disk is full. Free some space on the disk that holds your collection, then try again.</translation>
    </message>
    <message id="store.failure.writeRefused">
        <source>The collection file refused the change (it may be read-only). Check its permissions, then try again.</source>
        <translation>The collection file refused the change (it may be read-only). Check its permissions, then try again.</translation>
    </message>
    <message id="store.failure.diskError">
        <source>The disk that holds your collection could not be read or written. Check the disk, then try again.</source>
        <translation>The disk that holds your collection could not be read or written. Check the disk, then try again.</translation>
    </message>
    <message id="store.failure.other">
        <source>The collection could not be read or written. Try again; if it keeps failing, restart Kestrova.</source>
        <translation>The collection could not be read or written. Try again; if it keeps failing, restart Kestrova.</translation>
    </message>
    <message id="keychain.failure.noSecretService">
        <source>The Secret Service (the desktop&apos;s password store) is not running. Start it, then try again.</source>
        <translation>The Secret Service (the desktop&apos;s password store) is not running. Start it, then try again.</translation>
    </message>
    <message id="keychain.failure.accessDenied">
        <source>The desktop&apos;s password store refused access. Unlock it, then try again.</source>
        <translation>The desktop&apos;s password store refused access. Unlock it, then try again.</translation>
    </message>
    <message id="keychain.failure.other">
        <source>The desktop&apos;s password store could not keep the key. Try again.</source>
        <translation>The desktop&apos;s password store could not keep the key. Try again.</translation>
    </message>
    <message id="settings.apiKeys.loadFailed">
        <source>The saved keys could not be read: %1</source>
        <translation>The saved keys could not be read: %1</translation>
    </message>
    <message id="quit.unsaved.title">
        <source>Unsaved Changes</source>
        <translation>Unsaved Changes</translation>
    </message>
    <message id="quit.unsaved.tryAgain">
        <source>Try Again</source>
        <translation>Try Again</translation>
    </message>
    <message id="quit.unsaved.quitAnyway">
        <source>Quit Anyway</source>
        <translation>Quit Anyway</translation>
    </message>
    <message id="detail.parts.ownedUnsaved">
        <source>%1 (unsaved)</source>
        <translation>%1 (unsaved)</translation>
    </message>
    <message id="app.lockFileFailed">
        <source>Kestrova could not create its lock file.</source>
        <translation>Kestrova could not create its lock file.</translation>
    </message>
    <message id="app.lockFileFailed.detail">
        <source>The disk may be full or the folder cannot be written. Free space or fix its permissions, then restart.</source>
        <translation>The disk may be full or the folder cannot be written. Free space or fix its permissions, then restart.</translation>
    </message>
    <message id="quit.unsaved.message" numerus="yes">
        <source>%n change(s) could not be saved.</source>
        <translation>
            <numerusform>%n change could not be saved.</numerusform>
            <numerusform>%n changes could not be saved.</numerusform>
        </translation>
    </message>
    <message id="quit.unsaved.held" numerus="yes">
        <source>%n of them cannot be stored as entered (a price that does not read, or has too many digits): correct them first.</source>
        <translation>
            <numerusform>%n of them cannot be stored as entered (a price that does not read, or has too many digits): correct it first.</numerusform>
            <numerusform>%n of them cannot be stored as entered (a price that does not read, or has too many digits): correct them first.</numerusform>
        </translation>
    </message>
    <message id="quit.unsaved.keys" numerus="yes">
        <source>%n of them are keys of the price services that the keychain did not take.</source>
        <translation>
            <numerusform>%n of them is a key of the price services that the keychain did not take.</numerusform>
            <numerusform>%n of them are keys of the price services that the keychain did not take.</numerusform>
        </translation>
    </message>
    <message id="import.result.wishlistAdded" numerus="yes">
        <source>%n wishlist item(s) added</source>
        <translation>
            <numerusform>%n wishlist item added</numerusform>
            <numerusform>%n wishlist items added</numerusform>
        </translation>
    </message>
    <message id="import.result.valueNotes" numerus="yes">
        <source>%n value(s) dropped or doubtful</source>
        <translation>
            <numerusform>%n value dropped or doubtful</numerusform>
            <numerusform>%n values dropped or doubtful</numerusform>
        </translation>
    </message>
    <message id="import.result.moreLines" numerus="yes">
        <source>…and %n more (see Show Details).</source>
        <translation>
            <numerusform>…and %n more (see Show Details).</numerusform>
            <numerusform>…and %n more (see Show Details).</numerusform>
        </translation>
    </message>
    <message id="settings.cache.rebuildCancelled">
        <source>The rebuild was cancelled.</source>
        <translation>The rebuild was cancelled.</translation>
    </message>
    <message id="settings.cache.checkFailed">
        <source>The check for newer catalog data failed: %1</source>
        <translation>The check for newer catalog data failed: %1</translation>
    </message>
    <message id="settings.cache.refreshProgress">
        <source>Refreshing prices: %1 of %2</source>
        <translation>Refreshing prices: %1 of %2</translation>
    </message>
    <message id="settings.cache.refreshCancelled">
        <source>The price refresh was cancelled.</source>
        <translation>The price refresh was cancelled.</translation>
    </message>
    <message id="settings.cache.refreshFailed">
        <source>Prices could not be refreshed: %1</source>
        <translation>Prices could not be refreshed: %1</translation>
    </message>
    <message id="settings.cache.refreshNothing">
        <source>Every price is up to date.</source>
        <translation>Every price is up to date.</translation>
    </message>
    <message id="settings.cache.refreshDone" numerus="yes">
        <source>Prices of %n set(s) refreshed.</source>
        <translation>
            <numerusform>Prices of %n set refreshed.</numerusform>
            <numerusform>Prices of %n sets refreshed.</numerusform>
        </translation>
    </message>
    <message id="settings.cache.refreshSetsFailed" numerus="yes">
        <source>%n failed: %1</source>
        <translation>
            <numerusform>%n failed: %1</numerusform>
            <numerusform>%n failed: %1</numerusform>
        </translation>
    </message>
    <message id="settings.cache.refreshStarted">
        <source>Refreshing prices…</source>
        <translation>Refreshing prices…</translation>
    </message>
    <message id="settings.cache.exported">
        <source>Exported to %1.</source>
        <translation>Exported to %1.</translation>
    </message>
    <message id="settings.cache.resetDone">
        <source>The collection was reset.</source>
        <translation>The collection was reset.</translation>
    </message>
    <message id="link.openFailed.title">
        <source>The address could not be opened.</source>
        <translation>The address could not be opened.</translation>
    </message>
    <message id="link.openFailed.message">
        <source>No application on this computer opened it. Copy the address to open it yourself:

%1</source>
        <translation>No application on this computer opened it. Copy the address to open it yourself:

%1</translation>
    </message>
    <message id="settings.apiKeys.saved">
        <source>Saved</source>
        <translation>Saved</translation>
    </message>
    <message id="settings.apiKeys.notSaved">
        <source>Not saved: %1</source>
        <translation>Not saved: %1</translation>
    </message>
    <message id="sidebar.counts.retry">
        <source>Try Again</source>
        <translation>Try Again</translation>
    </message>
    <message id="sidebar.counts.failed">
        <source>The counts could not be read: %1</source>
        <translation>The counts could not be read: %1</translation>
    </message>
    <message id="detail.inventory.negativePrice">
        <source>Prices cannot be negative: remove the &quot;-&quot;.</source>
        <translation>Prices cannot be negative: remove the &quot;-&quot;.</translation>
    </message>
    <message id="detail.inventory.notAPrice">
        <source>&quot;%1&quot; is not a price: use digits, one decimal separator and groups of three (12,50 or 1,234.50).</source>
        <translation>&quot;%1&quot; is not a price: use digits, one decimal separator and groups of three (12,50 or 1,234.50).</translation>
    </message>
    <message id="detail.inventory.noDate">
        <source>No Date</source>
        <translation>No Date</translation>
    </message>
    <message id="dateField.chooseDate">
        <source>Choose a date from the calendar</source>
        <extracomment>Tooltip and VoiceOver label of the calendar button at the end of a date field</extracomment>
        <translation>Choose a date from the calendar</translation>
    </message>
    <message id="detail.inventory.readFailed">
        <source>This copy cannot be read, so it cannot be edited until it can (it is read again every few seconds): %1</source>
        <translation>This copy cannot be read, so it cannot be edited until it can (it is read again every few seconds): %1</translation>
    </message>
    <message id="detail.inventory.priceTooLong">
        <source>The price %1 has more digits than can be stored.</source>
        <translation>The price %1 has more digits than can be stored.</translation>
    </message>
    <message id="detail.inventory.unknownValue">
        <source>Unknown</source>
        <translation>Unknown</translation>
    </message>
    <message id="accessibility.parts.increment">
        <source>Add one</source>
        <extracomment>VoiceOver label for increment part count button</extracomment>
        <translation>Add one</translation>
    </message>
    <message id="accessibility.parts.decrement">
        <source>Remove one</source>
        <extracomment>VoiceOver label for decrement part count button</extracomment>
        <translation>Remove one</translation>
    </message>
    <message id="accessibility.parts.complete">
        <source>Part complete</source>
        <extracomment>VoiceOver label for part completion checkmark</extracomment>
        <translation>Part complete</translation>
    </message>
    <message id="accessibility.parts.increment.%@.%@">
        <source>Add one %1, %2</source>
        <extracomment>Tooltip and description of the increment part count button of a line: %1 is the part name, %2 the colour name</extracomment>
        <translation>Add one %1, %2</translation>
    </message>
    <message id="accessibility.parts.decrement.%@.%@">
        <source>Remove one %1, %2</source>
        <extracomment>Tooltip and description of the decrement part count button of a line: %1 is the part name, %2 the colour name</extracomment>
        <translation>Remove one %1, %2</translation>
    </message>
    <message id="detail.parts.copyGone">
        <source>This copy is no longer in the collection: its parts can no longer be counted.</source>
        <translation>This copy is no longer in the collection: its parts can no longer be counted.</translation>
    </message>
    <message id="priceGuide.ago">
        <source> ago</source>
        <translation> ago</translation>
    </message>
    <message id="detail.inventory.trashAction">
        <source>Moving %1 to the trash</source>
        <translation>Moving %1 to the trash</translation>
    </message>
    <message id="catalog.detail.addAction">
        <source>Adding %1 to the collection</source>
        <translation>Adding %1 to the collection</translation>
    </message>
    <message id="catalog.detail.wishlistAddAction">
        <source>Adding %1 to the wishlist</source>
        <translation>Adding %1 to the wishlist</translation>
    </message>
    <message id="trash.deleteAction">
        <source>Deleting %1 permanently</source>
        <translation>Deleting %1 permanently</translation>
    </message>
    <message id="trash.emptyAction">
        <source>Emptying the trash</source>
        <translation>Emptying the trash</translation>
    </message>
    <message id="trash.restoreAction">
        <source>Restoring %1 from the trash</source>
        <translation>Restoring %1 from the trash</translation>
    </message>
    <message id="wishlist.removeAction">
        <source>Removing %1 from the wishlist</source>
        <translation>Removing %1 from the wishlist</translation>
    </message>
    <message id="pendingActions.line">
        <source>%1 could not be saved: %2</source>
        <translation>%1 could not be saved: %2</translation>
    </message>
    <message id="pendingActions.edits" numerus="yes">
        <source>%n edit(s) could not be saved: %1</source>
        <translation>
            <numerusform>%n edit could not be saved: %1</numerusform>
            <numerusform>%n edits could not be saved: %1</numerusform>
        </translation>
    </message>
    <message id="pendingActions.retrying">
        <source>Kestrova tries them again every few seconds.</source>
        <translation>Kestrova tries them again every few seconds.</translation>
    </message>
    <message id="pendingActions.moreLines" numerus="yes">
        <source>…and %n more.</source>
        <extracomment>After the first lines of the changes not stored yet: how many more there are.</extracomment>
        <translation>
            <numerusform>…and %n more.</numerusform>
            <numerusform>…and %n more.</numerusform>
        </translation>
    </message>
    <message id="pendingActions.showAll">
        <source>Show All…</source>
        <extracomment>Opens the whole list of the changes not stored yet, when the bar shows only the first of them.</extracomment>
        <translation>Show All…</translation>
    </message>
    <message id="pendingActions.allTitle">
        <source>Changes Not Stored Yet</source>
        <extracomment>Title of the window that lists every change not stored yet.</extracomment>
        <translation>Changes Not Stored Yet</translation>
    </message>
    <message id="pendingActions.allStored">
        <source>Every change is stored now.</source>
        <extracomment>The bar (or its full list) that listed changes not stored yet, once the last of them was stored.</extracomment>
        <translation>Every change is stored now.</translation>
    </message>
    <message id="catalog.detail.addingToWishlist">
        <source>Adding to Wishlist…</source>
        <extracomment>The wishlist button while the set&apos;s addition to the wishlist waits to be stored.</extracomment>
        <translation>Adding to Wishlist…</translation>
    </message>
    <message id="catalog.detail.removingFromWishlist">
        <source>Removing from Wishlist…</source>
        <extracomment>The wishlist button while the set&apos;s removal from the wishlist waits to be stored.</extracomment>
        <translation>Removing from Wishlist…</translation>
    </message>
    <message id="quit.unsaved.loss">
        <source>Quit Anyway loses these changes.</source>
        <translation>Quit Anyway loses these changes.</translation>
    </message>
</context>
</TS>
