// Argument extraction: every type of the command table, failures that name
// the command and the key, and "first failure wins".
#include <gtest/gtest.h>

#include "lib/command.hpp"

namespace pravelin {
namespace {

Invocation call(const char* command, Json args) {
  Invocation inv;
  inv.command = command;
  inv.args = std::move(args);
  return inv;
}

TEST(ArgReader, ReadsEveryType) {
  auto inv = call("record_site", {{"url", "https://a.b"},
                                  {"width", 390},
                                  {"height", 844.0},
                                  {"scale", 2.5},
                                  {"safeTop", 0},
                                  {"ok", true},
                                  {"nomes", {"a.jpg", "b.jpg"}},
                                  {"extra", "ignored"}});
  ArgReader args(inv);
  EXPECT_EQ(args.text("url"), "https://a.b");
  EXPECT_EQ(args.u32("width"), 390u);
  EXPECT_EQ(args.u32("height"), 844u);  // a whole number written as 844.0
  EXPECT_FLOAT_EQ(args.f32("scale"), 2.5f);
  EXPECT_EQ(args.u32("safeTop"), 0u);
  EXPECT_TRUE(args.boolean("ok"));
  EXPECT_EQ(args.text_list("nomes"), (std::vector<std::string>{"a.jpg", "b.jpg"}));
  EXPECT_TRUE(args.ok());
}

TEST(ArgReader, U32Bounds) {
  auto inv = call("x", {{"max", 4294967295u}, {"zero", 0}});
  ArgReader args(inv);
  EXPECT_EQ(args.u32("max"), 4294967295u);
  EXPECT_EQ(args.u32("zero"), 0u);
  EXPECT_TRUE(args.ok());
}

struct BadArg {
  const char* name;
  Json value;
  const char* (*read)(ArgReader&);
};

TEST(ArgReader, RejectsWrongValuesNamingCommandAndKey) {
  const BadArg cases[] = {
      {"negative u32", -1, [](ArgReader& a) { return a.u32("v"), "u32"; }},
      {"fractional u32", 2.5, [](ArgReader& a) { return a.u32("v"), "u32"; }},
      {"u32 too large", 4294967296ull, [](ArgReader& a) { return a.u32("v"), "u32"; }},
      {"u32 as text", "1920", [](ArgReader& a) { return a.u32("v"), "u32"; }},
      {"u32 as bool", true, [](ArgReader& a) { return a.u32("v"), "u32"; }},
      {"f32 as text", "2", [](ArgReader& a) { return a.f32("v"), "f32"; }},
      {"f32 overflow", 1e300, [](ArgReader& a) { return a.f32("v"), "f32"; }},
      {"text as number", 5, [](ArgReader& a) { return a.text("v"), "text"; }},
      {"text as null", nullptr, [](ArgReader& a) { return a.text("v"), "text"; }},
      {"bool as number", 1, [](ArgReader& a) { return a.boolean("v"), "bool"; }},
      {"list as text", "a", [](ArgReader& a) { return a.text_list("v"), "list"; }},
      {"list with a number", Json::array({"a", 1}),
       [](ArgReader& a) { return a.text_list("v"), "list"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto inv = call("prores_begin", {{"v", c.value}});
    ArgReader args(inv);
    c.read(args);
    ASSERT_FALSE(args.ok());
    const Reply reply = args.error();
    EXPECT_TRUE(reply.is_error());
    EXPECT_NE(reply.error.find("prores_begin"), std::string::npos) << reply.error;
    EXPECT_NE(reply.error.find("\"v\""), std::string::npos) << reply.error;
  }
}

TEST(ArgReader, MissingKeyAndNonObjectBodies) {
  for (const Json& body : {Json::object(), Json::array({1, 2}), Json(3), Json(nullptr)}) {
    auto inv = call("modelo_bytes", body);
    ArgReader args(inv);
    EXPECT_EQ(args.text("id"), "");
    ASSERT_FALSE(args.ok());
    EXPECT_NE(args.error().error.find("modelo_bytes"), std::string::npos);
    EXPECT_NE(args.error().error.find("\"id\""), std::string::npos);
  }
  // Keys are matched exactly: safeTop is not safetop.
  auto inv = call("record_site", {{"safetop", 1}});
  ArgReader args(inv);
  args.u32("safeTop");
  EXPECT_FALSE(args.ok());
}

TEST(ArgReader, FirstFailureWinsAndLaterReadsReturnDefaults) {
  auto inv = call("prores_begin", {{"width", "x"}, {"height", 1080}, {"path", "/a.mov"}});
  ArgReader args(inv);
  EXPECT_EQ(args.u32("width"), 0u);
  EXPECT_EQ(args.u32("height"), 0u);  // not read once something failed
  EXPECT_EQ(args.text("path"), "");
  args.u32("fps");
  EXPECT_NE(args.error().error.find("\"width\""), std::string::npos);
  EXPECT_EQ(args.error().error.find("\"fps\""), std::string::npos);
}

TEST(ArgReader, BinaryCallHasNoNamedArguments) {
  Invocation inv;
  inv.command = "prores_frame";
  inv.binary = true;
  inv.body = {1, 2, 3};
  ArgReader args(inv);
  args.u32("width");
  EXPECT_FALSE(args.ok());
}

}  // namespace
}  // namespace pravelin
