// The sample texts that glyph windows offer before the user writes any: the first line of each
// is its name in the text menu, the rest the text.
#include "model/preferences/ovpreferences.h"

// Builds a new list on each call from constant data, in table order, so a caller can change its
// list without affecting later calls. Each string keeps name and text together; the split at the
// first line break is left to the user of the list.
QStringList ovPreferences::defaultSampleTexts()
{
    // The u8 prefix makes the literals UTF-8 whatever the compiler's execution character set,
    // which the conversion below relies on. They fit a const char array only up to C++17, as C++20
    // gives them the type char8_t. The array takes its size from its entries, so a text can be
    // added without changing a count, but each needs its comma: two neighbouring literals without
    // one silently join into a single text. In the first entry the breaks give the name and seven
    // lines of text, and the four backslashes in the source stand for two in the string. Pangram
    // entries repeat their opening words after the break because the first line serves only as the
    // name.
    static const char* const kTexts[] = {
        u8"basic Latin\nabcdefghijklm\nnopqrstuvwxyz\nABCDEFGHIJKLM\nNOPQRSTUVWXYZ\n1234567890\n,.;:!?@#$&%`~^*\n()[]{}_=-+<>//\\\\|'\"",
        u8"the quick brown fox\nthe quick brown fox jumps over the lazy dog-0123456789.,!?&$()",
        u8"THE QUICK BROWN FOX\nTHE QUICK BROWN FOX JUMPS OVER THE LAZY DOG-0123456789.,!?&$()",
        u8"jived fox\njived fox nymph grabs quick waltz-0123456789.,!?&$()",
        u8"JIVED FOX\nJIVED FOX NYMPH GRABS QUICK WALTZ-0123456789.,!?&$()",
        u8"pack my box\npack my box with five dozen liquor jugs-0123456789.,!?&$()",
        u8"PACK MY BOX\nPACK MY BOX WITH FIVE DOZEN LIQUOR JUGS-0123456789.,!?&$()",
        u8"příliš žluťoučký\npříliš žluťoučký kůň úpěl ďábelské ódy",
        u8"PŘÍLIŠ ŽLUŤOUČKÝ\nPŘÍLIŠ ŽLUŤOUČKÝ KŮŇ ÚPĚL ĎÁBELSKÉ ÓDY",
        u8"Pchnąć w tę łódź\nPchnąć w tę łódź jeża lub ośm skrzyń fig",
        u8"в чащах юга\nв чащах юга жил-был цитрус? да, но фальшивый экземпляр!-0123456789.,&$()",
        u8"В ЧАЩАХ ЮГА\nВ ЧАЩАХ ЮГА ЖИЛ-БЫЛ ЦИТРУС? ДА, НО ФАЛЬШИВЫЙ ЭКЗЕМПЛЯР!-0123456789.,&$()",
        u8"Чуєш їх\nЧуєш їх, доцю, га? Кумедна ж ти, прощайся без ґольфів!",
        u8"բել դղյակի\nբել դղյակի ձախ ժամն օֆ ազգությանը ցպահանջ չճշտած վնաս էր եւ փառք։",
        u8"ԲԵԼ ԴՂՅԱԿԻ\nԲԵԼ ԴՂՅԱԿԻ ՁԱԽ ԺԱՄՆ ՕՖ ԱԶԳՈՒԹՅԱՆԸ ՑՊԱՀԱՆՋ ՉՃՇՏԱԾ ՎՆԱՍ ԷՐ ԵՒ ՓԱՌՔ։",
        u8"τάχιστη αλώπηξ\nτάχιστη αλώπηξ βαφής ψημένη γη, δρασκελίζει υπέρ νωθρού κυνός",
        u8"ΤΆΧΙΣΤΗ ΑΛΏΠΗΞ\nΤΑΧΙΣΤΗ ΑΛΩΠΗΞ ΒΑΦΗΣ ΨΗΜΕΝΗ ΓΗ, ΔΡΑΣΚΕΛΙΖΕΙ ΥΠΕΡ ΝΩΘΡΟΥ ΚΥΝΟΣ",
        u8"いろはにほへと ちりぬるを わかよたれそ つねならむ うゐのおくやま けふこえて あさきゆめみし ゑひもせす",
        u8"グーリンダイ\n雲丸ラミ風之介゠ノ星屑カゼ七色ル゠月道ラノ桜田ケ゠川蝉マガ雲雀゠ホ大空クズ海鳴ナナ緑風ロ゠山彦キミ石垣゠サ花火ラダ雲丸モモ風之介ロ゠星屑ワセ七色゠ヒ月道リノ桜田オオ川蝉ラ゠雲雀ミナ大空゠ミ海鳴リカ緑風゠ハ山彦ミタ石垣ノ゠花火ゼマ雲丸゠ソ風之介ノス星屑゠ヤ七色ガワ月道ホシ桜田ズ゠川蝉ナイ雲雀゠ツ大空ミチ海鳴サク緑風ダ゠山彦モタ石垣゠カ花火セミ雲丸ヒバ風之介ノ゠星屑オゾ七色゠ウ月道ナリ桜田ミド川蝉カゼ雲雀ハラ大空タ゠海鳴゠カ緑風マル山彦ソ",
        u8"長顔縁\n長顔縁の文字は静かに並び、線の太さと余白の広さが読みやすさを決める。設計者は毎朝新しい字形を描き、夕方には組版の見本を印刷して確かめる。漢字と仮名の大きさを揃えることは難しいが、全体の調子が整うと文章は自然に流れ始める。小さな点や払いの角度まで見直し、同じ作業を何度も繰り返す。長顔縁の文字は静かに並び、。",
        u8"Lorem Ipsum\nLorem ipsum dolor sit amet, consectetur adipisicing elit, so versus latus littera pondus amet pondus altus. Versus curva lorem littera pagina linea punctum. Umbra nodus norma scriptor ordo vitae. Mensura elit tempora ipsum forma tempora scriptor elit lorem norma pagina. Tempora longus umbra linea sed ordo longus lumen ordo ordo consectetur amet. Adipisicing dolor consectetur adipisicing latus latus spatium do. Pondus tractus do amet forma.",
        u8"Лорем ипсум\nЛорем ипсум долор сит амет, цонсецтетур адиписицинг елит, со версус латус литтера пондус амет пондус алтус. Версус цурва лорем литтера пагина линеа пунцтум. Умбра нодус норма.",
        u8"Λορεμ ιπσθμ\nΛορεμ ιπσθμ δολορ σιτ αμετ, ψονσεψτετθρ αδιπισιψινγ ελιτ, σο ωερσθσ λατθσ λιττερα πονδθσ αμετ πονδθσ αλτθσ. Ωερσθσ ψθρωα λορεμ λιττερα παγινα λινεα πθνψτθμ. Θμβρα νοδθσ νορμα σψρι.",
        u8"լոռեմ իպսում\nԼոռեմ իպսոմ դոլոռ սիտ ամետ, ցոնսեցտետոռ ադիպիսիցինգ ելիտ, սո ւեռսոս լատոս լիտտեռա պոնդոս ամետ պոնդոս ալտոս. Ւեռսոս ցոռւա լոռեմ լիտտեռա պագինա լինեա պոնցտոմ.",
        u8"पढाए हिंदी\nपढाए हिंदी के अक्षरों को ध्यान से देखना चाहिए। हर मात्रा की ऊँचाई और शिरोरेखा की मोटाई एक जैसी होनी चाहिए। संयुक्ताक्षर बनाते समय अक्षरों के बीच की दूरी पर नज़र रखें। छोटे आकार में पाठ साफ़ पढ़ा जाए, यही अच्छे फ़ॉन्ट की पहचान है। अंकों और विराम चिह्नों को भी उसी सावधानी से बनाना।",
        u8"A wonderful serenity\nA wonderful serenity has taken possession of my entire soul, like the still hour before a proof comes back from the press. The letters sit on the page in quiet rows, and every stem and bowl seems to have found its proper weight. I spend the mornings drawing curves that refuse to behave, and the afternoons persuading them to settle. There is a particular joy in a counter that finally opens, in a join that no longer looks pinched, in a diagonal that carries the eye forward without a stumble. When the light fades I print a waterfall of sizes and pin it to the wall, and the small sizes tell me everything the large ones were hiding. Spacing is the slow part of the work: a pair that looks right at noon looks wrong at dusk, and the only cure is patience and a fresh sheet of paper. My friends ask why anyone would spend a season on a single alphabet, and I cannot give them an answer that fits into a sentence. Perhaps it is enough to say that a good typeface disappears, and that it takes a long time to make something that modest. The kerning tables grow, the classes multiply, and still the word that matters most is the one you have not yet tried to set. Tomorrow I will test the figures against the capitals, then the punctuation against both, and then, if the weather holds, I will walk to the river and think about nothing at all. A wonderful serenity has taken possession of my entire soul, like the still hour before a proof comes back from the press. There is a particular joy in a counter that finally opens, in a join that no longer looks pinched, in a.",
        u8"Процессуальное изменение\nПроцессуальное изменение шрифта начинается с простого наблюдения за тем, как буквы ведут себя в строке. Дизайнер сравнивает вертикальные штрихи, проверяет округлые формы и следит за тем, чтобы просветы внутри знаков были ровными. Каждая новая версия набора сохраняется отдельно, чтобы можно было вернуться к удачному решению. Особое внимание уделяется кириллическим знакам, у которых есть собственные пропорции и привычные читателю детали. Мелкие кегли требуют более открытых форм, а крупные позволяют подчеркнуть контраст. После проверки на бумаге шрифт отправляют на экран, где каждая ошибка становится заметнее. Работа продолжается до тех пор, пока текст не начнёт читаться легко и спокойно. Дизайнер сравнивает вертикальные штрихи, проверяет округлые формы и следит за тем, чтобы просветы внутри знаков были ровными. Дизайнер сравнивает вертикальные.",
    };
    QStringList texts;
    // Follows the table order, so moving an entry there moves it in the returned list.
    for (const char* text : kTexts)
        texts << QString::fromUtf8(text);
    // QStringList is implicitly shared, so handing the list back does not copy the long texts.
    return texts;
}
