#pragma once

// Loads Qt's own Russian texts (file dialogs, standard buttons, the edit
// fields' context menus), so that the program speaks one language whatever
// the system's locale. Looks where Qt keeps its translations, then in
// "translations" beside the program (a copied install); false when none is
// found, and Qt then speaks English.
bool loadQtTranslations();
