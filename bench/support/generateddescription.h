/*
 * Assembles a settings description as text, with a fixed head and then one SMENU per requested
 * menu, each holding 25 settings whose types cycle through a fixed set. The settings refer to one
 * another by id. The text is then parsed and rendered indented, so callers get XmlDocument's own
 * layout rather than the raw string. The benchmarks write this output to files or parse it
 * directly.
 */
#pragma once
// A generated settings description for the benchmarks.
#include "common/xmldocument.h"

#include <QByteArray>
#include <QString>

namespace benchdata {

// menus of 25 settings: every type, with stage menus, count limits, inputs
// with their lists, phases and scaled floats.
inline QByteArray generatedDescription(int menus)
{
    {
        // The head holds the MENU element with its fixed ANALOGSEL and DESCSEL children, shared by
        // every generated size.
        QString s = QStringLiteral("<MENU name=\"БЕНЧ-1\"><ANALOGSEL L=\"Нет;Ia;Ib;Ic;3I0;\" />"
                                   "<DESCSEL><P L=\"Нет\" M=\"0\" S=\"0\" Tab=\"2\" mbus=\"0\" />"
                                   "<P L=\"Пуск\" M=\"1\" S=\"0\" Tab=\"1\" mbus=\"512\" />"
                                   "<P L=\"ДВ1\" M=\"1\" S=\"1\" Tab=\"0\" mbus=\"0\" /><P L=\"ДВ2\" M=\"2\" S=\"1\" Tab=\"0\" mbus=\"0\" /></DESCSEL>");
        const int perMenu = 25;
        for (int m = 1; m <= menus; ++m) {
            // An id packs the menu into the high 16 bits and the setting into the low ones. For
            // example, menu 3, setting 4 gives 3·65536 + 4 = 196612.
            const quint32 base = quint32(m) << 16;
            // 65537 is the id of menu 1's first setting. Every menu after the first names it as
            // maxStageStngID; menu 1 gives 0.
            const quint32 stageSel = (1u << 16) + 1;
            s += QStringLiteral("<SMENU name=\"МЕНЮ %1\" note=\"Меню номер %1\" index=\"%1\" stage=\"0\" maxStageStngID=\"%2\" menuID=\"%1\">")
                     .arg(m)
                     .arg(m == 1 ? 0 : stageSel);
            for (int r = 1; r <= perMenu; ++r) {
                const quint32 id = base + quint32(r);
                // The mask keeps addresses within 15 bits. For example, menu 2, setting 3 gives
                // 53. The sum first reaches 32768 at menu 1310, setting 18, where addresses start
                // to repeat.
                const int mbaddr = (m * perMenu + r) & 0x7FFF;
                auto head = [&](const char *type) {
                    return QStringLiteral("<S name=\"Уставка %1\" id=\"%2\" type=\"%3\" mbaddr=\"%4\" linkedMenuIdx=\"0\" ro=\"0\" ")
                        .arg(r)
                        .arg(id)
                        .arg(QLatin1String(type))
                        .arg(mbaddr);
                };
                // r % 9 picks the type. Over r = 1..25, residues 1–7 occur three times each, and
                // residues 8 and 0 (bitfield and string) twice each.
                switch (r % 9) {
                case 1: s += head("sel") + QStringLiteral("L=\"0;1;2;3;\" D=\"0\" V=\"1\" />"); break;
                case 2: s += head("sel") + QStringLiteral("L=\"1;5;\" D=\"0\" V=\"1\" />"); break;
                case 3:
                    s += head("listSel") +
                         QStringLiteral("V=\"0\"><list><enumList name=\"Полный\"><item idx=\"0\" label=\"Нет\" /><item idx=\"1\" label=\"Ia\" />"
                                        "<item idx=\"2\" label=\"Ib\" /></enumList></list></S>");
                    break;
                case 4:
                    // id - 1 and id - 2 are the listSel and sel settings just before it in the
                    // same menu (for r = 13, settings 12 and 11), so the references always
                    // resolve.
                    s += head("msrInp") + QStringLiteral("paseSelStngID=\"%1;\" nomCoefIStngID=\"%2\" nomCoefUStngID=\"%2\" V=\"1\" />")
                                                                   .arg(id - 1)
                                                                   .arg(id - 2);
                    break;
                case 5:
                    // id - 1 is the msrInp setting just before it.
                    s += head("phases") + QStringLiteral("phasesType=\"1\" PC=\"1\" PV=\"2\" PLI=\"1;2;\" PLS=\"1;\" listOfValProvStngIDs=\"%1;\" />").arg(id - 1);
                    break;
                case 6:
                    // id - 1 is the phases setting just before it.
                    s += head("float") + QStringLiteral("pr=\"2\" min=\"0.05\" max=\"40\" D=\"1\" V=\"1.25\" paseSelStngID=\"%1;\" />").arg(id - 1);
                    break;
                case 7: s += head("discrete") + QStringLiteral("pr=\"0\" min=\"0\" max=\"65535\" D=\"0\" V=\"8\" />"); break;
                case 8: s += head("bitfield") + QStringLiteral("bits=\"6\" LSBFirst=\"1\" L=\"Р;\" D=\"0\" V=\"5\" />"); break;
                default: s += head("string") + QStringLiteral("D=\"\" V=\"Текст\" />"); break;
                }
            }
            s += QStringLiteral("</SMENU>");
        }
        s += QStringLiteral("</MENU>");
        XmlDocument doc;
        // The declaration is prepended and the rendered document, not s, is returned.
        doc.parseText(QString::fromLatin1(XmlDocument::declaration()) + s);
        return doc.render(XmlDocument::Form::Indented);
    }
}

} // namespace benchdata
