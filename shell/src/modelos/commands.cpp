#include "modelos/commands.hpp"

#include "modelos/store.hpp"

namespace pravelin {
namespace {

modelos::Store store_for(const ShellContext& ctx) {
  return modelos::Store(ctx.data_dir, ctx.api_base, ctx.emit);
}

}  // namespace

void register_modelos_commands(CommandTable& table, ShellContext& ctx) {
  table.add("wallpapers_dir", Runs::OnMain, [&ctx](const Invocation&) {
    auto dir = store_for(ctx).wallpapers_dir();
    return dir ? Reply::ok(*dir) : Reply::fail(dir.error());
  });

  table.add("modelos_em_cache", Runs::OnMain,
            [&ctx](const Invocation&) { return Reply::ok(store_for(ctx).cached_models()); });

  table.add("modelo_em_cache", Runs::OnMain, [&ctx](const Invocation& inv) {
    ArgReader args(inv);
    auto id = args.text("id");
    if (!args.ok()) return args.error();
    return Reply::ok(store_for(ctx).is_cached(id));
  });

  table.add("modelo_bytes", Runs::OnWorker, [&ctx](const Invocation& inv) {
    ArgReader args(inv);
    auto id = args.text("id");
    if (!args.ok()) return args.error();
    auto bytes = store_for(ctx).model_bytes(id);
    return bytes ? Reply::binary_data(std::move(*bytes)) : Reply::fail(bytes.error());
  });

  table.add("wallpapers_sync", Runs::OnWorker, [&ctx](const Invocation& inv) {
    ArgReader args(inv);
    auto names = args.text_list("nomes");
    if (!args.ok()) return args.error();
    auto count = store_for(ctx).sync_wallpapers(names);
    return count ? Reply::ok(*count) : Reply::fail(count.error());
  });
}

}  // namespace pravelin
