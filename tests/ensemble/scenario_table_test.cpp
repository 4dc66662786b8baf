// The scenario table: what a row changes, and the refusals naming the line and column.
#include <gtest/gtest.h>

#include "scenario_table.h"
#include "support/TestFiles.h"

using namespace tarn;
using namespace tarn::test;

TEST(ScenarioTable, ReadsRowsEmptyCellsAndDefaultNames) {
  const scenario::Table t = scenario::parse_table(
      "# roughness and inflow\r\n"
      "man.2, inflow.1 ,DT,duration,stage.1\r\n"
      "\r\n"
      "0.05,1.5,,7200,-0.25\r\n"
      ",,5,,\r\n",
      "s.csv");
  ASSERT_EQ(t.members.size(), 2u);
  EXPECT_EQ(t.header_line, 2);
  EXPECT_EQ(t.members[0].name, "m001");
  EXPECT_EQ(t.members[1].name, "m002");
  EXPECT_EQ(t.members[0].line, 4);
  ASSERT_EQ(t.members[0].changes.size(), 4u);
  EXPECT_EQ(t.members[0].changes[0].kind, scenario::Kind::Manning);
  EXPECT_EQ(t.members[0].changes[0].index, 2);
  EXPECT_EQ(t.members[0].changes[0].value, 0.05);
  EXPECT_EQ(t.members[0].changes[1].kind, scenario::Kind::InflowScale);
  EXPECT_EQ(t.members[0].changes[2].kind, scenario::Kind::Duration);
  EXPECT_EQ(t.members[0].changes[3].kind, scenario::Kind::StageOffset);
  EXPECT_EQ(t.members[0].changes[3].value, -0.25);
  ASSERT_EQ(t.members[1].changes.size(), 1u);
  EXPECT_EQ(t.members[1].changes[0].kind, scenario::Kind::Step);
  EXPECT_EQ(t.members[1].changes[0].value, 5.0);
  EXPECT_EQ(scenario::default_name(7, 1500), "m0007");

  // the adaptive step is an option of the member's run, one argument a line
  const scenario::Table steps =
      scenario::parse_table("adaptive,dt_min\n1,\n0,\n,0.25\n,\n", "a.csv");
  const char* const options[] = {"--adaptive-step\n", "", "--adaptive-step\n--dt-min\n0.25\n", ""};
  for (size_t k = 0; k < 4; ++k)
    EXPECT_EQ(scenario::run_options(steps.members[k]), options[k]) << k;

  const scenario::Table named = scenario::parse_table("member,man.1\nlow,0.03\n,0.04\n", "n.csv");
  EXPECT_EQ(named.members[0].name, "low");
  EXPECT_EQ(named.members[1].name, "m002");
}

TEST(ScenarioTable, RefusesWithLineAndColumn) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"man.1,rain.1\n0.03,1\n",
       " t.csv, line 1: column 2: unknown column \"rain.1\": expected member (first), man.N, "
       "inflow.G, stage.G, DT, duration, adaptive or dt_min"},
      {"man.0\n0.03\n", " t.csv, line 1: column 1: unknown column \"man.0\""},
      {"man.1,member\n0.03,a\n", " t.csv, line 1: column 2: the member column must come first"},
      {"man.1,man.1\n0.03,0.04\n", " t.csv, line 1: column 2: column \"man.1\" appears twice"},
      {"man.1,man.2\n0.03,0.04\n0.03,-0.01\n",
       " t.csv, line 3: column man.2: roughness coefficient -0.01: expected a value above 0"},
      {"man.1\n0\n",
       " t.csv, line 2: column man.1: roughness coefficient 0: expected a value above 0"},
      {"inflow.1\n-2\n", " t.csv, line 2: column inflow.1: inflow factor -2: expected 0 or more"},
      {"DT\n0\n", " t.csv, line 2: column DT: time step 0: expected a value above 0 s"},
      {"duration\nnan\n", " t.csv, line 2: column duration: expected a number, found \"nan\""},
      {"adaptive\n2\n", " t.csv, line 2: column adaptive: expected 0 or 1, found 2"},
      {"dt_min\n-1\n",
       " t.csv, line 2: column dt_min: smallest step -1: expected a value above 0 s"},
      {"man.1\n0,03\n", " t.csv, line 2: expected 1 cells (0 commas), as in the header, found 2"},
      {"member,man.1\n../up,0.03\n",
       " t.csv, line 2: column member: \"../up\" is not a plain folder name"},
      {"member,man.1\na,0.03\na,0.04\n",
       " t.csv, line 3: column member: member \"a\" appears twice"},
      {"# nothing\n", " t.csv, line 2: expected a header line"},
      {"man.1\n", " t.csv, line 2: expected at least one member row"},
  };
  for (const auto& c : cases) {
    const std::string msg = stop_text([&] { scenario::parse_table(c.text, "t.csv"); });
    EXPECT_EQ(msg.substr(0, std::string(c.message).size()), c.message) << c.text << "\n" << msg;
  }

  const scenario::Table t = scenario::parse_table("man.1,inflow.1,stage.2\n0.03,1,0.1\n", "t.csv");
  EXPECT_EQ(stop_text([&] {
              scenario::check_against(t, {1, 1, 1}, "base");
            }),
            " t.csv, line 1: column 3 (stage.2): the study base has 1 stage groups");
  EXPECT_EQ(stop_text([&] {
              scenario::check_against(t, {0, 1, 2}, "base");
            }),
            " t.csv, line 1: column 1 (man.1): the study base has 0 roughness classes");
  scenario::check_against(t, {1, 1, 2}, "base");
}
