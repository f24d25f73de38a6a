#include <gtest/gtest.h>

#include "platform/framework/menu_command_state.h"
#include "platform/framework/print_handler.h"

namespace fw {
namespace {

class RecordingSink : public PageSink {
 public:
  bool RunPageSetup(TPrintHandler&) override {
    ++setups;
    return true;
  }
  void PrintPages(TPrintHandler&, bool showDialog) override { prints.push_back(showDialog); }
  int setups = 0;
  std::vector<bool> prints;
};

TEST(TPrintHandlerTest, AnswersThePrintCommandsOfItsViewThroughTheSink) {
  CommandStateTable table;
  MenuCommandState* previous = SetMenuCommandState(&table);
  TEventHandler view;
  auto* handler = new TStdPrintHandler();
  handler->IPrintHandler(nullptr, &view);
  view.AddBehavior(handler);

  view.HandleSetupMenus();
  for (CommandNumber c : {cPageSetup, cPrint, cPrintOne}) EXPECT_TRUE(table.IsCommandEnabled(c));

  // Without a printer the command fails clearly.
  try {
    view.HandleMenuCommand(cPrint);
    ADD_FAILURE() << "printed without a printer";
  } catch (const tb::FailureError& f) {
    EXPECT_EQ(f.code(), tb::kGenericErr);
  }

  RecordingSink sink;
  PageSink* previousSink = SetPageSink(&sink);
  handler->SetPagesStale(false);
  view.HandleMenuCommand(cPageSetup);
  view.HandleMenuCommand(cPrint);
  view.HandleMenuCommand(cPrintOne);
  EXPECT_EQ(sink.setups, 1);
  EXPECT_TRUE(handler->PagesStale());
  EXPECT_EQ(sink.prints, (std::vector<bool>{true, false}));

  std::int16_t h = 0, v = 0;
  handler->GetPrinterResolution(&h, &v);
  EXPECT_EQ(h, 72);
  EXPECT_EQ(tb::GetHandleSize(handler->GetPrintRecord()), TStdPrintHandler::kPrintRecordSize);
  SetPageSink(previousSink);
  SetMenuCommandState(previous);
}

}  // namespace
}  // namespace fw
