// replygen SHAPE ROWS [SEED] [plain]
// Writes one generated query reply (the whole HTTP body) to standard output: SHAPE is clinics, every-kind or
// authorizations; "plain" writes the data-set list as a plain name -> string object instead of the marshalled
// one. With --stream instead of "plain", writes the data set's zlib stream alone.
#include "bench/ReplyGenerator.h"

#include <cstdio>

int main(int argc, char **argv)
{
    const auto shape = argc >= 3 ? replygen::shapeByName(argv[1]) : std::nullopt;
    const int rows = argc >= 3 ? QByteArray(argv[2]).toInt() : 0;
    if (!shape || rows < 0 || argc > 5) {
        std::fprintf(stderr,
                     "usage: replygen clinics|every-kind|authorizations ROWS [SEED] [plain|--stream]\n");
        return 2;
    }
    const quint64 seed = argc >= 4 ? QByteArray(argv[3]).toULongLong() : 1;
    const QByteArray mode = argc == 5 ? QByteArray(argv[4]) : QByteArray();
    const replygen::Reply r = replygen::make(
        *shape, rows, seed, mode == "plain" ? replygen::ListForm::Plain : replygen::ListForm::Marshalled);
    const QByteArray &out = mode == "--stream" ? r.compressed : r.body;
    return std::fwrite(out.constData(), 1, size_t(out.size()), stdout) == size_t(out.size()) ? 0 : 1;
}
