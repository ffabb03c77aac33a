import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

function App() {
  return <div style={{ font: "14px sans-serif", padding: 24 }}>Pravelin</div>;
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
