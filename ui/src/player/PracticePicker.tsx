// The practice picker over the player's pre-start overlay. Locked rows stay focusable and
// hoverable (for their tooltip); a click on one does nothing.
import { useState } from "react";
import { BREATHING_TECHNIQUES, MINDFULNESS_TECHNIQUES, isLocked, lockTooltip } from "../catalogue";
import type { Technique } from "../catalogue/types";
import { BackIcon, LockIcon } from "./icons";
import "./picker.css";

/** The gap between a locked row and its tooltip, as picker.css sets it. */
const TIP_GAP = 4;

interface Props {
  completedSessions: number;
  onChoose(technique: Technique): void;
  onBack(): void;
}

function Row({
  technique,
  completed,
  onChoose,
}: {
  technique: Technique;
  completed: number;
  onChoose(technique: Technique): void;
}) {
  const locked = isLocked(technique, completed);
  const [tipAbove, setTipAbove] = useState(false);
  // A row near the panel's bottom edge shows its tooltip above it, inside the panel.
  const placeTip = (row: HTMLElement) => {
    const panel = row.closest(".picker-overlay");
    if (!locked || !panel) return;
    const tip = parseFloat(getComputedStyle(row, "::after").height) || 0;
    setTipAbove(
      row.getBoundingClientRect().bottom + TIP_GAP + tip > panel.getBoundingClientRect().bottom,
    );
  };
  const className = locked
    ? `picker-row is-locked pelune-tip${tipAbove ? " tip-above" : ""}`
    : "picker-row";
  return (
    <button
      type="button"
      className={className}
      onMouseEnter={(e) => placeTip(e.currentTarget)}
      onFocus={(e) => placeTip(e.currentTarget)}
      aria-disabled={locked || undefined}
      data-tooltip={locked ? lockTooltip(technique, completed) : undefined}
      onClick={() => {
        if (!locked) onChoose(technique);
      }}
    >
      <span className="picker-row-text">
        <span className="picker-row-name">{technique.name}</span>
        <span className="picker-row-sub">{technique.subtitle}</span>
      </span>
      {locked && (
        <span className="picker-lock">
          <LockIcon />
        </span>
      )}
    </button>
  );
}

export default function PracticePicker({ completedSessions, onChoose, onBack }: Props) {
  const section = (label: string, techniques: readonly Technique[]) => (
    <div className="picker-section">
      <div className="picker-section-label">{label}</div>
      {techniques.map((t) => (
        <Row key={t.name} technique={t} completed={completedSessions} onChoose={onChoose} />
      ))}
    </div>
  );
  return (
    <div className="picker-overlay">
      <div className="picker-backdrop" />
      <div className="picker-content">
        <button type="button" className="picker-back" title="Back" onClick={onBack}>
          <BackIcon />
        </button>
        <div className="picker-title">Choose a practice</div>
        {section("Breathing", BREATHING_TECHNIQUES)}
        {section("Mindfulness", MINDFULNESS_TECHNIQUES)}
      </div>
    </div>
  );
}
