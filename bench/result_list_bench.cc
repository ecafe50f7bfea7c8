// Times the result list with large synthetic results: loading, the marking commands, sorting,
// removal and scrolling, each followed by a repaint of the visible rows, as the user sees them.
// The list is the window's own result page (its model, its view with the grid delegate), and
// every change of marks recounts the marked files for the status line, as the window does.
// Prints the median of several repetitions per operation.
//
//   result_list_bench [N ...]     (default: 200000 1000000)
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPixmap>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "results/result_model.h"
#include "results/result_page.h"
#include "results/result_view.h"

using twinsift::engine::DuplicateFile;
using twinsift::results::ResultModel;
using twinsift::results::ResultPage;
using twinsift::results::ResultView;

namespace {

// The caller keeps the records for as long as the model shows them; the model shares without
// owning.
std::shared_ptr<std::vector<DuplicateFile>> Borrowed(std::vector<DuplicateFile>& records) {
  return std::shared_ptr<std::vector<DuplicateFile>>(std::shared_ptr<void>(), &records);
}

// Duplicate groups of 2-5 files: copies of one file (same size) in different folders, some under
// other names, with sizes and dates spread like a user's disk. Same seed, same records.
std::vector<DuplicateFile> MakeRecords(int n) {
  static const char* const kTop[] = {"/home/ann/", "/home/bob/", "/media/backup/", "/srv/share/"};
  static const char* const kMid[] = {"Pictures/", "Documents/", "Music/", "Downloads/",
                                     "Videos/",   "Projects/",  "Desktop/", "Archive/"};
  static const char* const kLeaf[] = {"2019/",        "2020/",       "2021/Holiday/", "old/",
                                      "Camera Roll/", "src/lib/",    "Übersicht/",    "misc/",
                                      "",             "Scans/2018/", "export/",       "tmp/"};
  static const char* const kStem[] = {"IMG_", "DSC", "Report ", "invoice-", "track",
                                      "Screenshot ", "notes", "photo", "Scan ", "résumé"};
  static const char* const kExt[] = {".jpg", ".JPG", ".png", ".pdf", ".docx", ".mp3",
                                     ".txt", ".zip", "",     ".mp4", ".cpp",  ".jpeg"};
  std::mt19937_64 rng(20240229);
  auto pick = [&](auto& table) {
    return table[rng() % (sizeof(table) / sizeof(table[0]))];
  };
  std::lognormal_distribution<double> size_dist(11.0, 2.5);  // median ~60 KB, long tail
  std::vector<DuplicateFile> records;
  records.reserve(static_cast<std::size_t>(n));
  std::int64_t group = 0;
  while (static_cast<int>(records.size()) < n) {
    ++group;
    const int members = std::min(2 + static_cast<int>(rng() % 4), n - static_cast<int>(records.size()));
    const std::int64_t size = std::max<std::int64_t>(
        1, std::min<std::int64_t>(static_cast<std::int64_t>(size_dist(rng)), 40LL << 30));
    const std::string ext = pick(kExt);
    const std::string stem = pick(kStem) + std::to_string(rng() % 20000);
    // Days since 1899-12-30 in 2-second steps, 2005..2024.
    const std::int64_t base_day = 1'104'537'600 + static_cast<std::int64_t>(rng() % 7300) * 86400;
    for (int m = 0; m < members && static_cast<int>(records.size()) < n; ++m) {
      DuplicateFile r;
      r.group = group;
      r.name = (m > 0 && rng() % 3 == 0 ? stem + " (" + std::to_string(m) + ")" : stem) + ext;
      r.extension = ext;
      r.folder = std::string(pick(kTop)) + pick(kMid) + pick(kLeaf);
      r.size = size;
      r.modified = {base_day + static_cast<std::int64_t>(rng() % 86400) +
                        (rng() % 4 == 0 ? static_cast<std::int64_t>(rng() % 400) * 86400 : 0),
                    static_cast<std::int32_t>(rng() % 1'000'000'000)};
      records.push_back(std::move(r));
    }
  }
  return records;
}

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// The result page as the window holds it: the status line's count follows every change of marks.
class Window {
 public:
  Window() {
    page_.Model()->SetLocale(kEnglish);
    page_.resize(980, 650);
    const int widths[] = {286, 40, 286, 81, 137, 66};
    for (int c = 0; c < 6; ++c) page_.View()->horizontalHeader()->resizeSection(c, widths[c]);
    QObject::connect(page_.Model(), &ResultModel::marksChanged, page_.Model(), [this] {
      status_ = twinsift::results::StatisticsText(page_.Model()->Statistics(), kEnglish);
    });
  }
  ResultModel& Model() { return *page_.Model(); }
  ResultView& View() { return *page_.View(); }
  void Show() { page_.show(); }

 private:
  ResultPage page_;
  QString status_;
};

// Lets the view handle the model's signals and paints the visible rows.
void Repaint(ResultView& view) {
  QApplication::processEvents();
  const QPixmap shot = view.viewport()->grab();
  if (shot.isNull()) std::fprintf(stderr, "empty viewport grab\n");
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t mid = v.size() / 2;
  return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

struct Row {
  std::string operation;
  int n;
  double median_ms;
  int reps;
};

class Bench {
 public:
  explicit Bench(int n) : n_(n), records_(MakeRecords(n)) {}

  void Run(int reps, std::vector<Row>& out) {
    out_ = &out;
    reps_ = reps;
    ShowAndLoad();
    Window window;
    ResultModel& model = window.Model();
    ResultView* view = &window.View();
    model.SetRecords(Borrowed(records_));
    window.Show();
    Repaint(*view);

    Time("MarkAll", [&] { model.MarkAll(); }, *view, [&] { model.ClearMarks(); });
    Time("InvertMarks", [&] { model.InvertMarks(); }, *view, [&] {
      model.ClearMarks();
      model.MarkRows(EveryOther());
    });
    Time("ClearMarks", [&] { model.ClearMarks(); }, *view, [&] { model.MarkAll(); });
    Time("Statistics (all marked)", [&] { Sink(model.Statistics().bytes); }, *view,
         [&] { model.MarkAll(); });
    model.ClearMarks();

    static const char* const kNames[] = {"Filename", "Ext.", "In Folder", "Size", "Date Modified",
                                         "Group"};
    // Every repetition starts from group order and runs the same sequence of sorts.
    std::vector<std::vector<double>> sort_ms(12);
    for (int rep = 0; rep < reps_; ++rep) {
      model.sort(ResultModel::kGroup, Qt::AscendingOrder);
      Repaint(*view);
      for (int c = 0; c < 6; ++c) {
        for (int d = 0; d < 2; ++d) {
          QElapsedTimer timer;
          timer.start();
          model.sort(c, d == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
          Repaint(*view);
          sort_ms[static_cast<std::size_t>(c * 2 + d)].push_back(Ms(timer));
        }
      }
    }
    for (int c = 0; c < 6; ++c) {
      for (int d = 0; d < 2; ++d) {
        Add(std::string("sort ") + kNames[c] + (d == 0 ? " asc" : " desc"),
            sort_ms[static_cast<std::size_t>(c * 2 + d)]);
      }
    }

    // Scrolling on the sorted list, as after a click on a header.
    model.sort(ResultModel::kFolder, Qt::AscendingOrder);
    Repaint(*view);
    const int rows = model.rowCount();
    const struct {
      const char* name;
      int row;
    } targets[] = {{"scroll to bottom", rows - 1}, {"scroll to middle", rows / 2}, {"scroll to top", 0}};
    std::vector<std::vector<double>> scroll_ms(3);
    for (int rep = 0; rep < reps_; ++rep) {
      for (std::size_t t = 0; t < 3; ++t) {
        QElapsedTimer timer;
        timer.start();
        view->scrollTo(model.index(targets[t].row, 0));
        Repaint(*view);
        scroll_ms[t].push_back(Ms(timer));
      }
    }
    for (std::size_t t = 0; t < 3; ++t) Add(targets[t].name, scroll_ms[t]);

    // Removal needs a fresh list each time.
    std::vector<double> mark_ms, remove_ms;
    for (int rep = 0; rep < reps_; ++rep) {
      model.SetRecords(Borrowed(records_));
      Repaint(*view);
      const std::vector<int> half = EveryOther();
      QElapsedTimer timer;
      timer.start();
      model.MarkRows(half);
      Repaint(*view);
      mark_ms.push_back(Ms(timer));
      timer.start();
      const int removed = model.RemoveChecked();
      Repaint(*view);
      remove_ms.push_back(Ms(timer));
      if (removed != n_ - n_ / 2) std::fprintf(stderr, "RemoveChecked removed %d\n", removed);
    }
    Add("MarkRows (every 2nd row)", mark_ms);
    Add("RemoveChecked (half)", remove_ms);
    model.Clear();
  }

 private:
  // A new window and model each time: the load the user waits for after a search.
  void ShowAndLoad() {
    std::vector<double> ms;
    for (int rep = 0; rep < reps_; ++rep) {
      Window window;
      QElapsedTimer timer;
      timer.start();
      window.Model().SetRecords(Borrowed(records_));
      window.Show();
      Repaint(window.View());
      ms.push_back(Ms(timer));
    }
    Add("SetRecords + first show", ms);
  }

  template <typename Op, typename Reset>
  void Time(const char* name, Op op, ResultView& view, Reset reset) {
    std::vector<double> ms;
    for (int rep = 0; rep < reps_; ++rep) {
      reset();
      Repaint(view);
      QElapsedTimer timer;
      timer.start();
      op();
      Repaint(view);
      ms.push_back(Ms(timer));
    }
    Add(name, ms);
  }

  std::vector<int> EveryOther() const {
    std::vector<int> rows;
    for (int r = 0; r < n_; r += 2) rows.push_back(r);
    return rows;
  }

  static double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }
  static void Sink(std::int64_t v) { sink_ = sink_ + v; }

  void Add(const std::string& name, const std::vector<double>& ms) {
    out_->push_back({name, n_, Median(ms), static_cast<int>(ms.size())});
    std::fprintf(stderr, "  %-28s N=%-8d %10.2f ms\n", name.c_str(), n_, out_->back().median_ms);
  }

  int n_;
  std::vector<DuplicateFile> records_;
  std::vector<Row>* out_ = nullptr;
  int reps_ = 3;
  static inline volatile std::int64_t sink_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {200000, 1000000};

  std::vector<Row> table;
  for (int n : sizes) {
    QElapsedTimer make;
    make.start();
    Bench bench(n);
    std::fprintf(stderr, "N=%d: %lld ms to make the records\n", n,
                 static_cast<long long>(make.elapsed()));
    bench.Run(n >= 500000 ? 3 : 5, table);
  }

  std::printf("%-28s %9s %12s %5s\n", "operation", "N", "median ms", "reps");
  for (const Row& r : table) {
    std::printf("%-28s %9d %12.2f %5d\n", r.operation.c_str(), r.n, r.median_ms, r.reps);
  }
  return 0;
}
