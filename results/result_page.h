// The "Search Result" page: the list of duplicate files and the model behind it.
#pragma once

#include <QWidget>

#include "results/result_model.h"
#include "results/result_view.h"

namespace twinsift::results {

class ResultPage : public QWidget {
  Q_OBJECT

 public:
  explicit ResultPage(QWidget* parent = nullptr);

  ResultModel* Model() const { return model_; }
  ResultView* View() const { return view_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  ResultModel* model_ = nullptr;
  ResultView* view_ = nullptr;
};

}  // namespace twinsift::results
